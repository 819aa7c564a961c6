// What both windows share: filters as Qt name filters, and texts and paths
// crossing to Qt without losing a byte.

#include <gtest/gtest.h>

#include "qtports/qt_dialogs.h"
#include "qtports/qt_text.h"

namespace zen::qtports {
namespace {

TEST(QtFileDialog, TurnsFiltersIntoQtNameFilters) {
  EXPECT_EQ(QtFileDialog::nameFilters("Zip File (*.zip)|*.zip|PKWare DCL Imploding|*.*"),
            (QStringList{"Zip File (*.zip)", "PKWare DCL Imploding (*)"}));
  EXPECT_EQ(QtFileDialog::nameFilters("Pictures|*.bmp;*.gif"), (QStringList{"Pictures (*.bmp *.gif)"}));
  // Filters that share their patterns stay apart by their descriptions.
  EXPECT_EQ(QtFileDialog::nameFilters("Text (*.x)|*.x|Binary (*.x)|*.x"), (QStringList{"Text (*.x)", "Binary (*.x)"}));
  EXPECT_EQ(QtFileDialog::nameFilters(""), (QStringList{"All Files (*)"}));
}

TEST(QtText, EveryByteCrossesAndComesBack) {
  std::string bytes;
  for (int c = 1; c < 256; ++c) bytes.push_back(static_cast<char>(c));
  EXPECT_EQ(fromLatin1(bytes).size(), 255) << "one character a byte";
  EXPECT_EQ(toLatin1(fromLatin1(bytes)), bytes);
  // Paths are UTF-8 on the way to Qt, which keeps no other bytes.
  const std::string path = "/tmp/caf\xC3\xA9/\xE2\x82\xAC.btm";
  EXPECT_EQ(fromPath(path), QString::fromUtf8(path.c_str()));
  EXPECT_EQ(toPath(fromPath(path)), path);
}

}  // namespace
}  // namespace zen::qtports
