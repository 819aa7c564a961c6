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

TEST(QtText, DisplayPathsShowOddBytesEscaped) {
  EXPECT_EQ(displayPath("/game/sub\xE9/caf\xE9.txt"), "/game/sub\\xE9/caf\\xE9.txt");
  EXPECT_EQ(displayPath("/game/caf\xC3\xA9.txt"), QString::fromUtf8("/game/caf\u00e9.txt"));
  EXPECT_EQ(displayPath("line\nbreak"), "line\\x0Abreak");
}

// The dialog is given a folder that Qt cannot name through a stand-in, and
// a name in its printable form: whatever the user kept of them comes back as
// their bytes, and whatever the user typed is Qt's own text.
TEST(QtFileDialog, WhatTheUserKeptComesBackAsItsBytes) {
  struct Case {
    const char* what;
    QString shownFolder;
    std::string folder, proposal;
    QString chosen;
    std::string expected;
  };
  const std::string latin = "/game/sub\xE9";
  const QString standIn = "/tmp/zen-folder-1/sub\\xE9";
  const Case cases[] = {
      {"folder and name kept", standIn, latin, "d\xE9mo.bmp", standIn + "/d\\xE9mo.bmp", latin + "/d\xE9mo.bmp"},
      {"name typed", standIn, latin, "d\xE9mo.bmp", standIn + "/new.bmp", latin + "/new.bmp"},
      {"a folder below", standIn, latin, "d\xE9mo.bmp", standIn + "/inner/d\\xE9mo.bmp", latin + "/inner/d\xE9mo.bmp"},
      {"another folder", standIn, latin, "d\xE9mo.bmp", "/game/other/d\\xE9mo.bmp", "/game/other/d\xE9mo.bmp"},
      {"a folder beside", standIn, latin, "a", standIn + "x/b", "/tmp/zen-folder-1/sub\\xE9x/b"},
      {"in the root", "/", "/", "caf\xE9", "/caf\\xE9", "/caf\xE9"},
      {"UTF-8 as it is", QString::fromUtf8("/game/caf\u00e9"), "/game/caf\xC3\xA9", "r\xC3\xA9sum\xC3\xA9.bmp",
       QString::fromUtf8("/game/caf\u00e9/r\u00e9sum\u00e9.bmp"), "/game/caf\xC3\xA9/r\xC3\xA9sum\xC3\xA9.bmp"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QtFileDialog::chosenPath(c.chosen, c.shownFolder, c.folder, c.proposal), c.expected) << c.what;
  EXPECT_EQ(QtFileDialog::shownPath(latin), "/game/sub\\xE9");
  EXPECT_EQ(QtFileDialog::shownPath("/game/caf\xC3\xA9"), QString::fromUtf8("/game/caf\u00e9"));
}

}  // namespace
}  // namespace zen::qtports
