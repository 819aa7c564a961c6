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
  EXPECT_FALSE(panel(1).contains("3-D")) << "selecting says what it said before";
  EXPECT_TRUE(window->openInViewerAction()->isEnabled());
  EXPECT_EQ(window->modelPreview(), nullptr);
  QTest::keyClick(window->oFile(), Qt::Key_Return);
  EXPECT_FALSE(report().startsWith("71 6E 00 00")) << "the mesh's report, not the dump";
  EXPECT_FALSE(report().isEmpty());
  EXPECT_EQ(panel(1), "3-D preview is not available: the window system \"offscreen\" shows no OpenGL");
  ASSERT_TRUE(click("valley.btm"));
  EXPECT_FALSE(window->openInViewerAction()->isEnabled()) << "no model selected";
}

}  // namespace
}  // namespace zen::explorer
