#include "explorer/qt_ports.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <array>
#include <filesystem>
#include <functional>

#include "explorer/qt_picture.h"
#include "testsupport/temp_dir.h"

namespace zen::explorer {
namespace {

TEST(QtReportPane, KeepsCrLfLinesAndLatin1Bytes) {
  QPlainTextEdit edit;
  QtReportPane pane(edit);
  const std::string text = "41 42 \xE9\r\nsecond line";
  pane.setText(text);
  EXPECT_EQ(edit.document()->blockCount(), 2);
  EXPECT_EQ(edit.toPlainText(), QString::fromUtf8("41 42 \u00e9\nsecond line"));
  EXPECT_EQ(pane.text(), text);
}

TEST(QtScrollBar, KeepsItsRangeAndNotifiesEveryChange) {
  QScrollBar bar(Qt::Vertical);
  QtScrollBar port(bar);
  int changes = 0;
  port.setOnChange([&] { ++changes; });
  port.setMaximum(5);
  port.setValue(9);
  EXPECT_EQ(port.value(), 5);
  port.setValue(5);  // no change, no notification
  port.setMaximum(-3);
  EXPECT_EQ(port.maximum(), 0);
  EXPECT_EQ(port.value(), 0);
  EXPECT_EQ(changes, 2);
}

TEST(QtPicture, ClipsDrawingsAndRefusesHugeSizes) {
  QtPicture picture;
  picture.resize(4, 3);
  picture.clear({1, 2, 3});
  const std::array<core::Rgb, 4> pixels{{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}}};
  picture.drawRgb(3, -1, 2, 2, pixels);  // only the bottom-left source pixel lands, at (3, 0)
  EXPECT_EQ(picture.pixel(3, 0), (core::Rgb{0, 0, 255}));
  EXPECT_EQ(picture.pixel(2, 0), (core::Rgb{1, 2, 3}));
  EXPECT_EQ(picture.pixel(3, 1), (core::Rgb{1, 2, 3}));
  std::array<core::Rgb, 256> colours{};
  colours[7] = {7, 8, 9};
  const std::uint8_t indices[] = {7, 7, 7};  // shorter than 2 rows of 2: stops where the source ends
  picture.drawIndexed(0, 1, 2, 2, indices, colours);
  EXPECT_EQ(picture.pixel(0, 2), (core::Rgb{7, 8, 9}));
  EXPECT_EQ(picture.pixel(1, 2), (core::Rgb{1, 2, 3}));
  picture.setPixel(-1, 0, {});
  picture.resize(QtPicture::kMaxSide + 1, 1);
  EXPECT_EQ(picture.width(), 0);
  EXPECT_EQ(picture.height(), 0);
  // Both sides allowed, one row more than the largest picture holds.
  picture.resize(4, 3);
  picture.resize(QtPicture::kMaxSide, static_cast<int>(images::kMaxPicturePixels / QtPicture::kMaxSide) + 1);
  EXPECT_EQ(picture.width(), 0);
  EXPECT_EQ(picture.height(), 0);
}

// The real file dialog, answered by `answer` once it is up.
bool runFileDialog(QtFileDialog& dialog, const std::function<void(QFileDialog&)>& answer) {
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      poll.stop();
      answer(*shown);
    }
  });
  poll.start();
  return dialog.showSave();
}

// A folder named in Latin-1, which Qt cannot name: the dialog shows it
// escaped, and the name kept or typed there is saved into that folder.
TEST(QtFileDialog, SavesIntoAFolderWhoseNameIsNoUtf8) {
  testsupport::TempDir dir;
  const std::filesystem::path folder = dir / "sub\xE9";
  std::filesystem::create_directory(folder);
  for (const char* typed : {"", "new.bmp"}) {
    SCOPED_TRACE(typed);
    QtFileDialog dialog(nullptr);
    dialog.settings.folder = folder.string();
    dialog.settings.fileName = "d\xE9mo.bmp";
    QString shownName;
    ASSERT_TRUE(runFileDialog(dialog, [&](QFileDialog& shown) {
      auto* edit = shown.findChild<QLineEdit*>("fileNameEdit");
      if (edit) shownName = edit->text();
      if (edit && *typed) edit->setText(typed);
      QMetaObject::invokeMethod(&shown, "accept");  // as the Save button does
    }));
    EXPECT_EQ(shownName, "d\\xE9mo.bmp");
    EXPECT_EQ(dialog.settings.fileName, (folder / (*typed ? typed : "d\xE9mo.bmp")).string());
    EXPECT_EQ(dialog.settings.folder, folder.string()) << "the next dialog starts there";
  }
}

}  // namespace
}  // namespace zen::explorer
