// Where OpenGL cannot draw (Qt's offscreen platform, on which these tests
// run, shows no OpenGL widget), a model is reported as before and the status
// bar says why there is no 3-D preview; nothing else changes.

#include "explorer/tests/demo_window.h"

namespace zen::explorer {
namespace {

TEST_F(Window, WithoutOpenGLAModelIsReportedAndTheStatusBarSaysWhy) {
  openFolder("zn");
  ASSERT_TRUE(click("knot.msh"));
  EXPECT_EQ(panel(2), "msh");
  const QString classText = panel(1);
  EXPECT_TRUE(classText.startsWith("Mesh")) << classText.toStdString();
  EXPECT_FALSE(classText.contains("3-D")) << "selecting says what it said before";
  EXPECT_TRUE(window->openInViewerAction()->isEnabled());
  EXPECT_EQ(window->modelPreview(), nullptr);
  QTest::keyClick(window->oFile(), Qt::Key_Return);
  EXPECT_FALSE(report().startsWith("71 6E 00 00")) << "the mesh's report, not the dump";
  EXPECT_FALSE(report().isEmpty());
  const QString why = QString::fromUtf8("3-D preview is not available: the window system \"offscreen\" shows no OpenGL");
  EXPECT_EQ(panel(1), classText + QString::fromUtf8(" \u2014 ") + why) << "the class stays, the reason follows it";
  QTest::keyClick(window->oFile(), Qt::Key_Return);
  EXPECT_EQ(panel(1), classText + QString::fromUtf8(" \u2014 ") + why) << "said once";
  ASSERT_TRUE(click("valley.btm"));
  EXPECT_FALSE(window->openInViewerAction()->isEnabled()) << "no model selected";
}

}  // namespace
}  // namespace zen::explorer
