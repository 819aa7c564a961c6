// The windows' icons are the launchers' pictures, built into the programs.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include "desktop/program_icon.h"

namespace zen::desktop {
namespace {

TEST(ProgramIcon, EachWindowHasItsLaunchersIconInEverySize) {
  for (const char* name : {"org.tessary.ZentharRipper", "org.tessary.Gyrolume"}) {
    SCOPED_TRACE(name);
    const QIcon icon = programIcon(name);
    QList<QSize> sizes;
    for (int s : {16, 22, 24, 32, 48, 64, 128, 256}) sizes.push_back(QSize(s, s));
    EXPECT_EQ(icon.availableSizes(), sizes);
    // Drawn, not blank: the middle of the 48-pixel picture is opaque.
    const QImage picture = icon.pixmap(48, 48).toImage();
    ASSERT_EQ(picture.size(), QSize(48, 48));
    EXPECT_EQ(qAlpha(picture.pixel(24, 24)), 255);
  }
  EXPECT_TRUE(programIcon("org.tessary.Nothing").isNull());
}

}  // namespace
}  // namespace zen::desktop

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
