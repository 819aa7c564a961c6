// The explorer window driven as a user drives it: on a demo game folder made
// by mkdemo, with the file dialog and the message boxes answered by the test.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTextBlock>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyleHints>
#include <QTest>
#include <QToolBar>

#include "explorer/file_system_lists.h"
#include "explorer/frm_main.h"
#include "explorer/member_pane.h"
#include "explorer/open_paths.h"
#include "explorer/preview_viewport.h"
#include "explorer/qt_member_list.h"
#include "explorer/qt_picture.h"
#include "explorer/tests/demo_window.h"
#include "explorer/wav_player.h"
#include "testsupport/fixtures.h"
#include "testsupport/port_fakes.h"
#include "testsupport/recording_wave_out.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace zen::explorer {
namespace {

// The window playing through the recording device instead of the sound server.
class WindowWithFakeDevice : public Window {
 protected:
  WindowWithFakeDevice() { waveOut = &device; }
  testsupport::RecordingWaveOut device;
};

// ---- creation and load

TEST_F(Window, StartsOnTheFolderGivenWithItsControlsInPlace) {
  EXPECT_EQ(window->windowTitle(), "Zenthar Ripper (beta version)");
  EXPECT_EQ(window->oDir()->path(), qpath(demo));
  EXPECT_EQ(window->oFile()->folder(), qpath(demo));
  EXPECT_TRUE(window->oFile()->findItems("readme.txt", Qt::MatchExactly).size() == 1);
  EXPECT_EQ(window->lInfo()->text().split("\r\n").value(1), "Version 0.97");
  EXPECT_TRUE(panel(1).isEmpty());
  EXPECT_TRUE(panel(2).isEmpty());
  EXPECT_FALSE(window->mnuSubFile().open->isEnabled());
  EXPECT_TRUE(window->mnuSubFile().saveAs->isEnabled());
  EXPECT_TRUE(window->mnuSubFile().show->isEnabled());
  EXPECT_FALSE(window->mnuSubTools().arcex->isEnabled());
  EXPECT_EQ(window->mnuSubTools().arcex->shortcut(), QKeySequence("Ctrl+U"));
  EXPECT_EQ(window->mnuSubTools().options->shortcut(), QKeySequence("Ctrl+O"));
  for (int b = 2; b <= 4; ++b) EXPECT_FALSE(window->toolbarButton(b)->isEnabled()) << b;
  EXPECT_EQ(window->toolbarButton(2)->toolTip(), "Extract");
  EXPECT_EQ(window->toolbarButton(3)->toolTip(), "Save as ...");
  EXPECT_EQ(window->toolbarButton(4)->toolTip(), "Quick view ...");
  EXPECT_TRUE(window->oImg()->isVisible());
  EXPECT_FALSE(window->oListView()->isVisible());
  EXPECT_EQ(window->selectionKind(), 0);
  EXPECT_EQ(window->lastSortedColumn(), 1);
  // The dump lines up as the user sees it: every character it prints takes
  // the same width (a font database's "fixed pitch" flag is not always set
  // on fonts that are).
  const QFontMetrics metrics(window->tReport()->font());
  const QString dumped = " 0123456789ABCDEF.:|ilmW@";
  for (QChar c : dumped) EXPECT_EQ(metrics.horizontalAdvance(c), metrics.horizontalAdvance('0')) << c.toLatin1();
}

// ---- layout

TEST_F(Window, ResizingKeepsThePreviewPlacesTogetherAndSnapsBelowTheMinimum) {
  for (QSize size : {QSize(700, 600), QSize(900, 520), QSize(300, 200), QSize(481, 700)}) {
    window->resize(size);
    QCoreApplication::processEvents();
    const QRect frame = window->frameGeometry();
    EXPECT_GE(toTwips(frame.width()), 7200) << size.width();
    const int inner = toTwips(frame.height() - window->oToolbar()->height() - window->statusBar()->height());
    EXPECT_GE(inner, 5600) << size.height();
    EXPECT_EQ(window->memberPane()->geometry(), window->oImg()->geometry());
    const QRect report = window->tReport()->geometry(), bar = window->oVScroll()->geometry();
    EXPECT_EQ(window->rects().oVScroll.left + window->rects().oVScroll.width,
              window->rects().tReport.left + window->rects().tReport.width - 30);
    EXPECT_EQ(bar.right() + 2, report.right());  // 30 twips are two pixels
  }
  window->resize(300, 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(window->frameGeometry().width(), toPixels(7200));
  EXPECT_EQ(window->frameGeometry().height(), toPixels(6400));
}

// At the first start the folder list shows every name whole, however deep
// the start folder, with one icon size and one row height for ancestors and
// children; the panes beside it make room, and the dump still fits.
TEST_F(Window, TheFolderListShowsItsNamesWholeWithOneIconSize) {
  const std::filesystem::path deep = demo / "Zenthar installation" / "game data of the first release";
  std::filesystem::create_directories(deep / "pictures");
  std::filesystem::create_directories(deep / "sounds");
  // Started as the program starts on a folder given: on its own folder, then
  // moved to the one given before the first events.
  window.reset();
  frmMain::Options options;
  options.programFolder = qpath(dir.path() / "bin");
  options.fileDialog = &dialog;
  options.messages = &messages;
  window = std::make_unique<frmMain>(options);
  window->show();
  ASSERT_TRUE(openPath(*window, deep.string()));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  FolderList* folders = window->oDir();
  ASSERT_GE(folders->count(), 4);
  const int rowHeight = folders->visualItemRect(folders->item(0)).height();
  for (int row = 0; row < folders->count(); ++row) {
    const QRect shown = folders->visualItemRect(folders->item(row));
    const QString name = folders->item(row)->text();
    EXPECT_EQ(shown.height(), rowHeight) << name.toStdString();
    // The row's text, icon and margins, as the list draws them.
    const int needed = folders->sizeHintForIndex(folders->model()->index(row, 0)).width();
    EXPECT_LE(shown.left() + needed, folders->viewport()->width()) << name.toStdString() << " is cut";
  }
  EXPECT_FALSE(folders->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(folders->iconSize().isValid());
  // The panes beside it keep clear of it, and a whole dump line still fits.
  EXPECT_GE(window->oFile()->x(), folders->geometry().right());
  EXPECT_GE(window->lInfo()->x(), folders->geometry().right());
  EXPECT_GE(window->oDrive()->width(), folders->width());
  EXPECT_LE(window->tReport()->geometry().right(), window->tReport()->parentWidget()->width());
  EXPECT_TRUE(window->tReport()->geometry().contains(window->oVScroll()->geometry())) << "the page bar in the report pane";
  openFolder("zn");
  ASSERT_TRUE(click("valley.btm"));
  const QFontMetrics metrics(window->tReport()->font());
  const QString firstLine = report().section('\n', 0, 0);
  EXPECT_LE(metrics.horizontalAdvance(firstLine), window->tReport()->viewport()->width());
}

// ---- folders and drives

TEST_F(Window, FolderShortcutsAndTheParentButton) {
  openFolder("zn");
  window->folderButton(5)->trigger();
  EXPECT_EQ(window->oDir()->path(), qpath(demo));
  EXPECT_EQ(window->oFile()->folder(), qpath(demo));
  window->folderButton(3)->trigger();  // no custom folder: the program's folder
  EXPECT_EQ(window->oDir()->path(), qpath(dir.path() / "bin"));
  window->settings().shortcutPath = qpath(demo / "pictures") + "/";
  window->folderButton(3)->trigger();
  EXPECT_EQ(window->oDir()->path(), qpath(demo / "pictures"));
  window->folderButton(1)->trigger();  // no game folder known: nothing changes
  EXPECT_EQ(window->oDir()->path(), qpath(demo / "pictures"));
  window->settings().gameFolder = qpath(demo / "gone");
  window->folderButton(1)->trigger();
  EXPECT_EQ(window->oDir()->path(), qpath(demo / "pictures"));
  window->settings().gameFolder = qpath(demo);
  window->folderButton(1)->trigger();
  EXPECT_EQ(window->oDir()->path(), qpath(demo));
  window->oDir()->setPath("/");
  window->folderButton(5)->trigger();  // at the root nothing happens
  EXPECT_EQ(window->oDir()->path(), "/");
}

TEST_F(Window, EnterInTheFolderListOpensTheHighlightedFolder) {
  FolderList* folders = window->oDir();
  const auto zn = folders->findItems("zn", Qt::MatchEndsWith);
  ASSERT_EQ(zn.size(), 1);
  folders->setFocus();
  folders->setCurrentItem(zn.first());
  EXPECT_EQ(folders->path(), qpath(demo));  // highlighting alone does not move
  QTest::keyClick(folders, Qt::Key_Return);
  EXPECT_EQ(folders->path(), qpath(demo / "zn"));
  EXPECT_EQ(window->oFile()->folder(), qpath(demo / "zn"));
}

TEST_F(Window, ADriveThatIsGoneEndsOnTheRootDrive) {
  window->oDrive()->setDrives({"/", qpath(demo / "no-medium")});
  window->oDrive()->setCurrentIndex(1);
  EXPECT_EQ(window->oDrive()->drive(), "/");
  EXPECT_EQ(window->oDir()->path(), "/");
  EXPECT_EQ(window->oFile()->folder(), "/");
}

TEST_F(Window, AFileDeletedAfterListingLeavesTheWindowUsable) {
  openFolder("zn");
  std::filesystem::remove(demo / "zn" / "valley.btm");
  ASSERT_TRUE(click("valley.btm"));
  EXPECT_EQ(window->selectionKind(), 0);
  EXPECT_TRUE(panel(1).isEmpty());
  EXPECT_FALSE(showOn());
  window->activateFile();
  ASSERT_TRUE(click("world.pak"));
  EXPECT_EQ(panel(2), "pak");
}

// ---- member list sorting

TEST_F(Window, SortingByEachColumnTwiceMovesTheArrowAndTheOrder) {
  openFolder("zn");
  ASSERT_TRUE(doubleClick("world.pak"));
  ASSERT_TRUE(window->oListView()->isVisible());
  ASSERT_EQ(window->oListView()->count(), 7);
  QHeaderView* header = window->oListView()->header();
  EXPECT_FALSE(header->isSortIndicatorShown());

  auto sortedBy = [&](int column, bool ascending) {
    std::vector<std::string> keys;
    for (int p = 0; p < window->oListView()->count(); ++p) {
      const core::MemberRow& r = window->oListView()->displayedRow(p);
      keys.push_back(column == 1 ? r.text : r.subItems[static_cast<std::size_t>(column - 2)]);
    }
    return ascending ? std::is_sorted(keys.begin(), keys.end()) : std::is_sorted(keys.rbegin(), keys.rend());
  };
  // "File Name" starts ascending with no arrow: its first click sorts descending.
  clickHeader(1);
  EXPECT_TRUE(header->isSortIndicatorShown());
  EXPECT_EQ(header->sortIndicatorSection(), 0);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_TRUE(sortedBy(1, false));
  EXPECT_EQ(shownMembers().front(), "valley.btm");
  clickHeader(1);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  EXPECT_EQ(shownMembers().front(), "intro.seq");
  for (int column = 2; column <= 4; ++column) {
    clickHeader(column);
    EXPECT_EQ(header->sortIndicatorSection(), column - 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder) << column;
    EXPECT_TRUE(sortedBy(column, true)) << column;
    EXPECT_EQ(window->lastSortedColumn(), column);
    clickHeader(column);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder) << column;
    EXPECT_TRUE(sortedBy(column, false)) << column;
  }
  // Reading the archive again keeps the order the user chose.
  window->activateFile();
  EXPECT_TRUE(sortedBy(4, false));
}

// ---- file selection and activation

TEST_F(Window, SelectingAndActivatingAnArchive) {
  openFolder("zn");
  ASSERT_TRUE(click("world.pak"));
  EXPECT_EQ(window->selectionKind(), 3);
  EXPECT_EQ(panel(2), "pak");
  EXPECT_EQ(panel(1), "DCL Imploding Packed File");
  EXPECT_TRUE(showOn());
  EXPECT_FALSE(saveOn());
  EXPECT_FALSE(arcexOn());
  EXPECT_TRUE(report().startsWith("71 6E 00 00 D3 D4 7D 09 ")) << report().toStdString();
  EXPECT_TRUE(window->oVScroll()->isVisible());

  ASSERT_TRUE(doubleClick("world.pak"));
  EXPECT_TRUE(window->oListView()->isVisible());
  EXPECT_FALSE(window->oImg()->isVisible());
  EXPECT_TRUE(saveOn());
  EXPECT_TRUE(arcexOn());
  ASSERT_EQ(window->oListView()->count(), 7);
  EXPECT_EQ(window->oListView()->row(0).text, "valley.btm");

  // Selecting another file keeps the member list in its place.
  ASSERT_TRUE(click("valley.btm"));
  EXPECT_TRUE(window->oListView()->isVisible());
  EXPECT_FALSE(saveOn());
}

TEST_F(Window, SelectingAndActivatingPictureResources) {
  openFolder("zn");
  struct Case {
    const char* file;
    const char* extension;
    bool save;
  };
  for (const Case& c : {Case{"valley.btm", "btm", true}, Case{"terrain.plt", "plt", false}}) {
    ASSERT_TRUE(click(c.file));
    EXPECT_EQ(window->selectionKind(), 3) << c.file;
    EXPECT_EQ(panel(2), c.extension);
    EXPECT_FALSE(panel(1).isEmpty());
    EXPECT_TRUE(showOn());
    EXPECT_FALSE(saveOn());  // not before the first activation
    QTest::keyClick(window->oFile(), Qt::Key_Return);
    EXPECT_TRUE(window->oImg()->isVisible()) << c.file;
    EXPECT_FALSE(window->oListView()->isVisible());
    EXPECT_EQ(saveOn(), c.save) << c.file;
    EXPECT_FALSE(arcexOn());
    const QtPicture* picture = window->oPicture();
    EXPECT_GT(picture->width(), 0) << c.file;
    EXPECT_GT(picture->height(), 0) << c.file;
    EXPECT_EQ(picture->QWidget::size(), QSize(picture->width(), picture->height()));
    const QImage& image = picture->image();
    EXPECT_NE(image.pixel(0, 0), image.pixel(image.width() - 1, image.height() - 1)) << c.file << ": a flat preview";
  }
  // The valley is 320 x 200.
  ASSERT_TRUE(click("valley.btm"));
  QTest::keyClick(window->oFile(), Qt::Key_Return);
  EXPECT_EQ(window->oPicture()->width(), 320);
  EXPECT_EQ(window->oPicture()->height(), 200);
}

TEST_F(Window, AMeshIsSavableAtOnceAndReportedOnActivation) {
  openFolder("zn");
  for (const char* file : {"knot.msh", "knot.amh"}) {
    ASSERT_TRUE(click(file));
    EXPECT_EQ(window->selectionKind(), 0) << file;
    EXPECT_EQ(panel(2), QString(file).right(3));
    EXPECT_TRUE(saveOn()) << file;
    EXPECT_TRUE(showOn());
    const bool pictureShown = window->oImg()->isVisible();
    window->mnuSubFile().show->trigger();  // "&Show"
    EXPECT_FALSE(window->oVScroll()->isVisible());
    EXPECT_FALSE(report().startsWith("71 6E 00 00")) << file << ": still the dump";
    EXPECT_FALSE(report().isEmpty());
    EXPECT_EQ(window->oImg()->isVisible(), pictureShown);
  }
}

TEST_F(Window, ResourcesWithoutAHandlerAndUnknownClasses) {
  openFolder("zn");
  ASSERT_TRUE(click("intro.seq"));
  EXPECT_EQ(window->selectionKind(), 3);
  EXPECT_EQ(panel(1), "Sequence");
  EXPECT_EQ(panel(2), "seq");
  EXPECT_FALSE(showOn());
  ASSERT_TRUE(click("mystery.res"));
  EXPECT_EQ(window->selectionKind(), 3);
  EXPECT_EQ(panel(1), "Unknow Vesk's File (0x12AB)");
  EXPECT_TRUE(panel(2).isEmpty());
  EXPECT_FALSE(showOn());
  EXPECT_FALSE(saveOn());
  EXPECT_FALSE(arcexOn());
}

TEST_F(Window, ATextFileIsShownWholeOnActivation) {
  ASSERT_TRUE(click("setup.dat"));  // leaves a dump in the pane
  ASSERT_FALSE(report().isEmpty());
  ASSERT_TRUE(click("readme.txt"));
  EXPECT_EQ(window->selectionKind(), 1);
  EXPECT_EQ(panel(1), "ASCII Formated File");
  EXPECT_TRUE(panel(2).isEmpty());
  EXPECT_FALSE(window->oVScroll()->isVisible());
  EXPECT_TRUE(showOn());
  EXPECT_TRUE(report().isEmpty());  // no dump for a text file, and not the other file's
  QTest::keyClick(window->oFile(), Qt::Key_Return);
  const std::string text = testsupport::readText(demo / "readme.txt");
  QString expected = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  expected.replace("\r\n", "\n");
  EXPECT_EQ(report(), expected);
  // Save As with a text file selected does nothing.
  window->saveAs();
  EXPECT_TRUE(dialog.shown.empty());
}

TEST_F(Window, ALongTextFileIsShownWhole) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\r\n";  // far beyond 32000 characters
  testsupport::writeText(demo / "long.txt", text);
  window->oFile()->refresh();
  ASSERT_TRUE(doubleClick("long.txt"));
  EXPECT_EQ(window->tReport()->document()->blockCount(), 20001);
  EXPECT_TRUE(report().endsWith("line 19999\n"));
}

TEST_F(Window, StandardPicturesWavFilesAndFilesNothingKnows) {
  openFolder("pictures");
  ASSERT_TRUE(click("valley.tga"));
  EXPECT_EQ(window->selectionKind(), 2);
  EXPECT_EQ(panel(2), "tga");
  EXPECT_TRUE(showOn());
  ASSERT_TRUE(doubleClick("valley.tga"));
  EXPECT_EQ(window->oPicture()->width(), 320);
  EXPECT_EQ(window->oPicture()->height(), 200);
  EXPECT_TRUE(saveOn());
  if (click("valley.bmp")) {
    EXPECT_EQ(window->selectionKind(), 2);
    EXPECT_EQ(panel(1), "BMP Picture 320x200");
    window->activateFile();
    EXPECT_FALSE(saveOn());  // a BMP is not saved again as BMP
  }

  openFolder("sounds");
  ASSERT_TRUE(click("tune.wav"));
  EXPECT_EQ(panel(1), "Wav File");
  EXPECT_TRUE(report().startsWith("52 49 46 46 "));  // "RIFF", dumped
  window->activateFile();
  if (!window->oWavPlayer().Playing()) {
    // No sound server in this test run: the window says so and why, and goes on.
    ASSERT_FALSE(messages.messages.empty());
    EXPECT_EQ(messages.messages.back().text, "No wave output device is available. Start a sound server and try again.");
    EXPECT_TRUE(panel(1).startsWith("No sound output: ") && panel(1).contains("sound server")) << panel(1).toStdString();
  } else {
    window->activateFile();  // a second activation only stops the sound
    EXPECT_FALSE(window->oWavPlayer().Playing());
  }

  openFolder("");
  ASSERT_TRUE(click("setup.dat"));
  EXPECT_EQ(window->selectionKind(), 0);
  EXPECT_TRUE(panel(1).isEmpty());
  EXPECT_TRUE(panel(2).isEmpty());
  EXPECT_FALSE(showOn() || saveOn() || arcexOn());
  EXPECT_TRUE(report().startsWith(hexStart(demo / "setup.dat", 0, 4)));
  QTest::keyClick(window->oFile(), Qt::Key_X);  // any other key leaves the file alone
  EXPECT_TRUE(window->oVScroll()->isVisible());
  QTest::keyClick(window->oFile(), Qt::Key_Return);
  EXPECT_FALSE(window->oVScroll()->isVisible());
}

TEST_F(WindowWithFakeDevice, ActivatingAWavFilePlaysItToTheEndAndCompletes) {
  openFolder("sounds");
  ASSERT_TRUE(click("tune.wav"));
  cWavPlayer& player = window->oWavPlayer();
  QSignalSpy complete(&player, &cWavPlayer::Complete);
  window->activateFile();
  ASSERT_TRUE(player.Playing());
  EXPECT_TRUE(messages.messages.empty());
  const std::int32_t length = player.Length();
  ASSERT_GT(length, std::int32_t(5 * player.BufferSize()));  // more buffers than circulate at once

  // The device plays each buffer as soon as it is written, until the end.
  for (int round = 0; round < 10000 && complete.count() == 0; ++round) {
    QCoreApplication::processEvents();
    device.playAll();
  }
  QCoreApplication::processEvents();  // any late returns change nothing
  ASSERT_EQ(complete.count(), 1);
  EXPECT_FALSE(player.Playing());
  EXPECT_FALSE(device.isOpen());
  EXPECT_THROW(player.WaveFormatTag(), WavPlayerError);  // the window closed the file
  EXPECT_EQ(player.Length(), 0);

  // Every byte of the data chunk went to the device once, in order.
  const testsupport::Bytes file = testsupport::readFile(demo / "sounds" / "tune.wav");
  const testsupport::Bytes played = device.allBytes();
  ASSERT_EQ(played.size(), std::size_t(length));
  EXPECT_TRUE(std::equal(file.end() - length, file.end(), played.begin()));
  ASSERT_EQ(device.opened.size(), 1u);
  EXPECT_EQ(device.opened[0].samplesPerSec, 22050u);

  // The window is ready for the next playback: activating again starts one.
  window->activateFile();
  EXPECT_TRUE(player.Playing());
  EXPECT_EQ(device.opened.size(), 2u);
  window->activateFile();  // and stops it
  EXPECT_FALSE(player.Playing());
  EXPECT_TRUE(messages.messages.empty());
}

// ---- the report pane's page keys

TEST_F(Window, PageKeysStepThroughTheDump) {
  openFolder("zn");
  ASSERT_TRUE(click("valley.btm"));
  QScrollBar* bar = window->oVScroll();
  ASSERT_GT(bar->maximum(), 2);
  QPlainTextEdit* pane = window->tReport();
  pane->setFocus();
  // A pane shorter than a page, as at the window's first size on a small screen.
  window->resize(window->width(), 420);
  QApplication::processEvents();
  ASSERT_GT(pane->verticalScrollBar()->maximum(), 0) << "the pane shows less than a page";
  // The line at the pane's top.
  auto firstShownLine = [&] { return pane->cursorForPosition({0, 0}).block().text(); };
  const std::filesystem::path file = demo / "zn" / "valley.btm";
  QTest::keyClick(pane, Qt::Key_PageDown);
  EXPECT_EQ(bar->value(), 1);
  EXPECT_TRUE(report().startsWith(hexStart(file, 256, 8)));
  EXPECT_TRUE(firstShownLine().startsWith(hexStart(file, 256, 8))) << "each page shows from its first line";
  QTest::keyClick(pane, Qt::Key_End);
  EXPECT_EQ(bar->value(), bar->maximum());
  QTest::keyClick(pane, Qt::Key_PageDown);  // at the last page the page stays
  EXPECT_EQ(bar->value(), bar->maximum());
  QTest::keyClick(pane, Qt::Key_PageUp);
  EXPECT_EQ(bar->value(), bar->maximum() - 1);
  EXPECT_TRUE(report().startsWith(hexStart(file, (bar->maximum() - 1) * 256, 8)));
  EXPECT_TRUE(firstShownLine().startsWith(hexStart(file, (bar->maximum() - 1) * 256, 8)));
  QTest::keyClick(pane, Qt::Key_Home);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_TRUE(report().startsWith(hexStart(file, 0, 8)));
  EXPECT_TRUE(firstShownLine().startsWith(hexStart(file, 0, 8)));
  QTest::keyClick(pane, Qt::Key_PageUp);
  EXPECT_EQ(bar->value(), 0);

  // Hidden with a text file selected, the bar ignores the keys.
  openFolder("");
  ASSERT_TRUE(click("readme.txt"));
  QTest::keyClick(pane, Qt::Key_End);
  EXPECT_EQ(bar->value(), 0);
  // An empty pane disables the bar.
  pane->clear();
  EXPECT_FALSE(bar->isEnabled());
}

// ---- preview scrolling

TEST_F(Window, AnOversizedPreviewGetsScrollBarsThatMoveIt) {
  window->resize(100, 100);  // snaps to the smallest window: the viewport is short
  QCoreApplication::processEvents();
  openFolder("zn");
  ASSERT_TRUE(doubleClick("valley.btm"));
  PreviewViewport* viewport = window->oImg();
  QScrollBar* vertical = viewport->bar(1);
  ASSERT_TRUE(vertical->isVisible());
  const int overflow = 200 - viewport->innerSize().height();
  EXPECT_EQ(vertical->maximum(), overflow);
  vertical->setValue(overflow);
  EXPECT_EQ(window->oPicture()->y(), viewport->contentsRect().top() - overflow);
  // Clicked, the viewport takes the keyboard, and the keys scroll it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->contentsRect().center());
  ASSERT_EQ(QApplication::focusWidget(), viewport);
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Home);
  EXPECT_EQ(vertical->value(), 0);
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Down);
  EXPECT_EQ(vertical->value(), std::min(overflow, 20));
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_End);
  EXPECT_EQ(window->oPicture()->y(), viewport->contentsRect().top() - overflow);
  // A larger window that holds the picture hides the bars and puts it back at the top.
  window->resize(1000, 900);
  QCoreApplication::processEvents();
  if (viewport->innerSize().height() >= 200) {
    EXPECT_FALSE(vertical->isVisible());
    EXPECT_EQ(window->oPicture()->y(), viewport->contentsRect().top());
  }
}

// ---- saving

TEST_F(Window, DoubleClickingAMemberSavesItOnlyWhileSaveIsEnabled) {
  openFolder("zn");
  ASSERT_TRUE(doubleClick("world.pak"));
  QtMemberList* list = window->oListView();
  list->setCurrentIndex(list->model()->index(0, 0));
  ASSERT_TRUE(click("mixed.pak"));  // selecting another file disables Save
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
  EXPECT_TRUE(dialog.shown.empty());
}

// The first session of a new user: open the game's archive, save members
// through the dialog, open the saved file and look at it.
TEST_F(Window, EndToEndOpenAnArchiveSaveAMemberAndPreviewIt) {
  openFolder("zn");
  ASSERT_TRUE(doubleClick("world.pak"));
  QtMemberList* list = window->oListView();
  ASSERT_TRUE(list->isVisible());
  clickHeader(1);  // sorted by name, descending: valley.btm first
  ASSERT_EQ(list->count(), 7);
  ASSERT_EQ(list->displayedRow(0).text, "valley.btm");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
  ASSERT_EQ(list->selectedRows(), std::vector<int>{0});
  // An imploded member: saved in its ZIP wrapper.
  const std::filesystem::path zip = demo / "zn" / "valley.zip";
  dialog.choose(zip.string(), 1);
  window->toolbarButton(3)->trigger();
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].fileName, "valley.btm");
  ASSERT_TRUE(std::filesystem::exists(zip));
  EXPECT_EQ(testsupport::readFile(zip).at(0), 'P');
  EXPECT_FALSE(window->oFile()->findItems("valley.zip", Qt::MatchExactly).isEmpty());  // listed at once

  // A stored member is saved as it is, and can be opened at once.
  ASSERT_TRUE(doubleClick("stored.pak"));
  ASSERT_EQ(list->count(), 3);
  ASSERT_EQ(list->row(0).text, "altitude.btm");
  list->clearSelection();
  list->selectionModel()->select(list->model()->index(list->table().positionOf(0), 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  const std::filesystem::path saved = demo / "zn" / "my altitude.btm";
  dialog.choose(saved.string());
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_TRUE(std::filesystem::exists(saved));
  ASSERT_TRUE(doubleClick("my altitude.btm"));
  EXPECT_EQ(panel(2), "btm");
  EXPECT_TRUE(window->oImg()->isVisible());
  EXPECT_EQ(window->oPicture()->width(), 320);
  EXPECT_EQ(window->oPicture()->height(), 200);
  const QImage& image = window->oPicture()->image();
  EXPECT_NE(image.pixel(0, 0), image.pixel(160, 100));
}

// Saving a bitmap as BMP over its own file: the selection is identified
// afresh, not answered from what the registry read before.
TEST_F(Window, SavingOverTheSelectedFileIdentifiesItAfresh) {
  openFolder("zn");
  ASSERT_TRUE(doubleClick("valley.btm"));
  EXPECT_EQ(panel(1), "PPlanarBitmap : 320x200 (2 Bytes/Pixel)");
  const std::filesystem::path valley = demo / "zn" / "valley.btm";
  dialog.choose(valley.string());
  messages.answers.push_back(true);  // replace it
  window->toolbarButton(3)->trigger();
  ASSERT_EQ(testsupport::readFile(valley).at(0), 'B');
  EXPECT_EQ(panel(1), "BMP Picture 320x200");
  EXPECT_EQ(panel(2), "bmp");
}

// ---- status bar credit

TEST_F(Window, ClickingAStatusPanelShowsTheCredit) {
  QTest::mouseClick(window->statusPanel(2), Qt::LeftButton);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].icon, core::MessageIcon::Information);
  EXPECT_TRUE(panel(1).isEmpty());
}

}  // namespace
}  // namespace zen::explorer
