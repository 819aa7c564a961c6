// Gyrolume's window on a screen of two device pixels to a window pixel
// (QT_SCALE_FACTOR=2, set before the application starts): the model is
// drawn over the whole render area, as at one pixel, only sharper. Runs
// under Xvfb (tests/run-under-xvfb).

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>

#include "testsupport/fixtures.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"
#include "viewer/frm_main.h"
#include "viewer/render_view.h"

namespace zen::viewer {
namespace {

// The box around the pixels that are not black.
QRect litBounds(const QImage& image) {
  QRect r;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != qRgb(0, 0, 0)) r |= QRect(x, y, 1, 1);
  return r;
}

TEST(ScaledWindow, TheModelFillsTheRenderAreaInDevicePixels) {
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir / "bin");
  frmMain::Options options;
  options.programFolder = QString::fromStdString((dir / "bin").string());
  options.model = testsupport::fixture("game/cube.msh").string();
  frmMain window(options);
  window.resize(500, 400);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.scene().loaded() && !window.loading(); }, 60000));

  RenderView* view = window.picImgMain();
  const QImage drawn = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(drawn.size(), view->size() * 2);
  // The cube sits in the middle of the render area...
  const QRect box = litBounds(drawn);
  ASSERT_TRUE(box.isValid());
  EXPECT_NEAR(box.center().x(), drawn.width() / 2.0, 2);
  EXPECT_NEAR(box.center().y(), drawn.height() / 2.0, 2);
  // ...as large as at one device pixel to a window pixel, doubled.
  const auto out = dir / "one.png";
  const std::string size = std::to_string(view->width()) + "x" + std::to_string(view->height());
  const auto r = testsupport::runProgram(testsupport::program("Gyrolume"),
                                         {"--snapshot", out.string(), "--size", size, testsupport::fixture("game/cube.msh").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const QRect single = litBounds(QImage(QString::fromStdString(out.string())).convertToFormat(QImage::Format_RGB32));
  EXPECT_NEAR(box.width(), 2 * single.width(), 3);
  EXPECT_NEAR(box.height(), 2 * single.height(), 3);
}

}  // namespace
}  // namespace zen::viewer

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
