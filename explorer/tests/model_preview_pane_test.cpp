// ModelPreviewPane where OpenGL cannot draw (Qt's offscreen platform): the
// model selected, what "Open in Gyrolume" does with it, and the reason for
// no preview in the status bar panel.

#include "explorer/model_preview_pane.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QWidget>

namespace zen::explorer {
namespace {

class ModelPreviewPaneTest : public ::testing::Test {
 protected:
  // Declared before window, so it is destroyed after it: the pane, which writes to this label, is
  // gone first.
  QLabel panel;
  QWidget window;
  // Parented to window, so Qt deletes it with the window and the fixture needs no delete.
  QWidget* viewport = new QWidget(&window);
  ModelPreviewPane* pane = new ModelPreviewPane(&window, viewport, &panel);
};

TEST_F(ModelPreviewPaneTest, TheSelectedModelIsALooseFileOrOneMember) {
  // Two distinct descriptors are needed so that membership is checked against the exact descriptor
  // selected, not just any member.
  const SharedFd member = newMemoryFile("model"), other = newMemoryFile("other");
  ASSERT_GE(member.get(), 0);
  ASSERT_GE(other.get(), 0);
  EXPECT_FALSE(pane->openInViewerAction()->isEnabled());
  EXPECT_FALSE(pane->isSelected(""));

  pane->select("/models/knot.msh", "knot.msh", {});
  EXPECT_TRUE(pane->openInViewerAction()->isEnabled());
  EXPECT_TRUE(pane->isSelected("/models/knot.msh"));
  EXPECT_FALSE(pane->isSelected("/models/other.msh"));
  // An empty SharedFd never matches, even while a loose file is selected.
  EXPECT_FALSE(pane->isSelectedMember(SharedFd{})) << "a loose file is no member";
  EXPECT_FALSE(pane->isSelectedMember(member));

  // A member is selected by its descriptor's proc path and that descriptor, so isSelected and
  // isSelectedMember both see it.
  pane->select(member.procPath(), "cube.x", member);
  EXPECT_TRUE(pane->isSelectedMember(member));
  EXPECT_FALSE(pane->isSelectedMember(other));

  // forget clears both the path and the member and disables the action.
  pane->forget();
  EXPECT_FALSE(pane->openInViewerAction()->isEnabled());
  EXPECT_FALSE(pane->isSelectedMember(member));
  EXPECT_FALSE(pane->isSelected(member.procPath()));
}

TEST_F(ModelPreviewPaneTest, WithoutOpenGLThereIsNoPreviewAndThePanelSaysWhyOnce) {
  pane->select("/models/knot.msh", "knot.msh", {});
  EXPECT_EQ(pane->ensurePreview(), nullptr);
  EXPECT_EQ(pane->preview(), nullptr);
  EXPECT_FALSE(pane->shows("/models/knot.msh"));
  panel.setText("Mesh");
  // With text already there, the reason is appended after an em dash, keeping the panel's text in
  // front.
  pane->sayUnavailable();
  const QString said = panel.text();
  EXPECT_TRUE(said.startsWith(QString::fromUtf8("Mesh \u2014 3-D preview is not available: "))) << said.toStdString();
  // A second call leaves the text as it was, so the reason never repeats.
  pane->sayUnavailable();
  EXPECT_EQ(panel.text(), said);
  panel.clear();
  pane->sayUnavailable();
  EXPECT_TRUE(panel.text().startsWith("3-D preview is not available: ")) << "alone on an empty panel";
}

TEST_F(ModelPreviewPaneTest, OpenInGyrolumeSaysWhenTheViewerCannotStart) {
  pane->setViewerProgram("/nonexistent/Gyrolume");
  panel.setText("Mesh");
  pane->openInViewerAction()->trigger();
  // The viewer is not started without a selection, so no error is written.
  EXPECT_EQ(panel.text(), "Mesh") << "nothing selected, nothing started";
  pane->select("/models/knot.msh", "knot.msh", {});
  pane->openInViewerAction()->trigger();
  EXPECT_TRUE(panel.text().startsWith("Cannot start Gyrolume: ")) << panel.text().toStdString();
}

}  // namespace
}  // namespace zen::explorer
