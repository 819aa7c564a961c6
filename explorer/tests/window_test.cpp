// The explorer window driven as a user drives it: on a demo game folder made
// by mkdemo, with the file dialog and the message boxes answered by the test.

#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include "explorer/file_system_lists.h"
#include "explorer/frm_main.h"
#include "explorer/preview_viewport.h"
#include "explorer/qt_member_list.h"
#include "explorer/qt_picture.h"
#include "testsupport/fixtures.h"
#include "testsupport/port_fakes.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace zen::explorer {
namespace {

using testsupport::program;

QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings(QSettings::UserScope, "Tessary", "ZentharRipper").clear();
    demo = dir.path() / "demo";
    const auto made = testsupport::runProgram(program("mkdemo"), {demo.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    std::filesystem::create_directories(dir.path() / "bin");
    frmMain::Options options;
    options.programFolder = qpath(dir.path() / "bin");
    options.startFolder = qpath(demo);
    options.fileDialog = &dialog;
    options.messages = &messages;
    window = std::make_unique<frmMain>(options);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override { window.reset(); }

  void openFolder(const std::string& relative) { ASSERT_TRUE(window->oDir()->setPath(qpath(demo / relative))); }
  // Clicks the file as a user does; false when the list does not show it.
  bool click(const QString& name) {
    FileList* list = window->oFile();
    const auto found = list->findItems(name, Qt::MatchExactly);
    if (found.isEmpty()) return false;
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    return true;
  }
  bool doubleClick(const QString& name) {
    FileList* list = window->oFile();
    const auto found = list->findItems(name, Qt::MatchExactly);
    if (found.isEmpty()) return false;
    const QPoint at = list->visualItemRect(found.first()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    return true;
  }
  QString panel(int p) { return window->statusPanel(p)->text(); }
  bool saveOn() { return window->mnuSubFile(1)->isEnabled() && window->toolbarButton(3)->isEnabled(); }
  bool showOn() { return window->mnuSubFile(2)->isEnabled() && window->toolbarButton(4)->isEnabled(); }
  bool arcexOn() { return window->mnuSubTools(0)->isEnabled() && window->toolbarButton(2)->isEnabled(); }
  QString report() { return window->tReport()->toPlainText(); }
  // The names the member list shows, top to bottom.
  std::vector<std::string> shownMembers() {
    std::vector<std::string> names;
    for (int p = 0; p < window->oListView()->count(); ++p) names.push_back(window->oListView()->displayedRow(p).text);
    return names;
  }
  void clickHeader(int column) {
    QHeaderView* header = window->oListView()->header();
    const int x = header->sectionViewportPosition(column - 1) + header->sectionSize(column - 1) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, {x, header->height() / 2});
  }

  testsupport::TempDir dir;
  std::filesystem::path demo;
  testsupport::ScriptedFileDialog dialog;
  testsupport::ScriptedMessageBoxes messages;
  std::unique_ptr<frmMain> window;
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
  EXPECT_FALSE(window->mnuSubFile(0)->isEnabled());
  EXPECT_TRUE(window->mnuSubFile(1)->isEnabled());
  EXPECT_TRUE(window->mnuSubFile(2)->isEnabled());
  EXPECT_FALSE(window->mnuSubTools(0)->isEnabled());
  EXPECT_EQ(window->mnuSubTools(0)->shortcut(), QKeySequence("Ctrl+U"));
  EXPECT_EQ(window->mnuSubTools(2)->shortcut(), QKeySequence("Ctrl+O"));
  for (int b = 2; b <= 4; ++b) EXPECT_FALSE(window->toolbarButton(b)->isEnabled()) << b;
  EXPECT_EQ(window->toolbarButton(2)->toolTip(), "Extract");
  EXPECT_EQ(window->toolbarButton(3)->toolTip(), "Save as ...");
  EXPECT_EQ(window->toolbarButton(4)->toolTip(), "Quick view ...");
  EXPECT_TRUE(window->oImg()->isVisible());
  EXPECT_FALSE(window->oListView()->isVisible());
  EXPECT_EQ(window->selectionKind(), 0);
  EXPECT_EQ(window->lastSortedColumn(), 1);
  EXPECT_TRUE(window->tReport()->font().fixedPitch() || QFontInfo(window->tReport()->font()).fixedPitch());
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
    EXPECT_EQ(window->oListView()->geometry(), window->oImg()->geometry());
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

// ---- status bar credit

TEST_F(Window, ClickingAStatusPanelShowsTheCredit) {
  QTest::mouseClick(window->statusPanel(2), Qt::LeftButton);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].icon, core::MessageIcon::Information);
  EXPECT_TRUE(panel(1).isEmpty());
}

}  // namespace
}  // namespace zen::explorer
