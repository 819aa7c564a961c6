// Edit > Find in folder driven as a user drives it: the search window finds
// files and members of a small tree, and activating a result shows it in
// the explorer's lists.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTreeView>

#include "archive/pak_writer.h"
#include "explorer/file_system_lists.h"
#include "explorer/archive_nesting.h"
#include "explorer/find_in_folder.h"
#include "explorer/member_filter_bar.h"
#include "explorer/frm_main.h"
#include "explorer/qt_member_list.h"
#include "testsupport/fixtures.h"
#include "testsupport/port_fakes.h"
#include "testsupport/temp_dir.h"

namespace zen::explorer {
namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;

// Copies the characters byte for byte, with no terminating zero.
Bytes text(const std::string& s) { return {s.begin(), s.end()}; }

// Builds game/notes.txt and game/maps/world.pak. The archive holds readme.txt, cube.msh and
// inner.pak, and inner.pak itself holds deep.txt. The window starts in game.
class FindInFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what the program keeps under this organisation and application name, so state saved
    // by one test does not reach the next.
    QSettings(QSettings::UserScope, "Tessary", "ZentharRipper").clear();
    fs::create_directories(dir / "game" / "maps");
    testsupport::writeFile(dir / "game" / "notes.txt", text("nothing to see"));
    // inner.pak is built first because world.pak stores its bytes as a member.
    const Bytes inner = archive::buildPak({archive::storedMember("deep.txt", text("hidden treasure"))});
    testsupport::writeFile(
        dir / "game" / "maps" / "world.pak",
        archive::buildPak({archive::storedMember("readme.txt", text("the world")),
                           archive::storedMember("cube.msh", testsupport::readFile(testsupport::fixture("game/cube.msh"))),
                           archive::storedMember("inner.pak", inner)}));
    frmMain::Options options;
    options.programFolder = QString::fromStdString(dir.path().string());
    options.startFolder = QString::fromStdString((dir / "game").string());
    options.fileDialog = &dialog;
    options.messages = &messages;
    window = std::make_unique<frmMain>(options);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  // Destroys the window while the temporary folder and the scripted dialog and message boxes still
  // exist.
  void TearDown() override { window.reset(); }

  // Opens the search window from the Edit menu, as a user does.
  FindInFolder* openSearch() {
    // Without the Edit menu the result is null, so the caller's assertion fails instead of a
    // crash.
    auto* edit = window->menuBar()->findChild<QMenu*>("mnuEdit");
    if (!edit) return nullptr;
    for (QAction* action : edit->actions())
      if (action->objectName() == "mnuFindInFolder") {
        EXPECT_EQ(action->shortcut(), QKeySequence("Ctrl+Shift+F"));
        action->trigger();
      }
    return window->findInFolderWindow();
  }

  // Types the fields, clicks Find and waits for the end; the results' Path and Member columns.
  std::vector<QString> search(FindInFolder* find, const QString& name, const QString& content = {}, bool hex = false) {
    find->nameField()->setText(name);
    find->contentField()->setText(content);
    find->hexBox()->setChecked(hex);
    QTest::mouseClick(find->findButton(), Qt::LeftButton);
    // Find is disabled while a run goes on and enabled again when it ends; the wait gives up after
    // 10 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return find->findButton()->isEnabled(); }, 10000));
    std::vector<QString> rows;
    const QAbstractItemModel* model = find->resultsView()->model();
    for (int r = 0; r < model->rowCount(); ++r)
      rows.push_back(model->index(r, SearchHitsModel::Path).data().toString().mid(root().size()) + " | " +
                     model->index(r, SearchHitsModel::Member).data().toString());
    // Sorting makes the comparison independent of the order in which hits arrive.
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  void activate(FindInFolder* find, int row) {
    QTreeView* view = find->resultsView();
    view->setCurrentIndex(view->model()->index(row, 0));
    // Return on the current row activates that hit.
    QTest::keyClick(view, Qt::Key_Return);
  }

  // The trailing slash lets mid(root().size()) leave a relative path; chopped(1) removes it again
  // to compare with the folder field.
  QString root() const { return QString::fromStdString((dir / "game").string()) + "/"; }

  testsupport::TempDir dir;
  testsupport::ScriptedFileDialog dialog;
  testsupport::ScriptedMessageBoxes messages;
  std::unique_ptr<frmMain> window;
};

TEST_F(FindInFolderTest, FindsAMemberAndActivatingItSelectsItInTheWindow) {
  FindInFolder* find = openSearch();
  ASSERT_NE(find, nullptr);
  EXPECT_TRUE(find->isVisible());
  EXPECT_EQ(find->folderField()->text(), root().chopped(1)) << "the window's current folder";
  // Each control of the search window has a name for screen readers.
  for (QWidget* w : std::initializer_list<QWidget*>{find->nameField(), find->classBox(), find->contentField(), find->hexBox(),
                                                    find->folderField(), find->findButton(), find->stopButton(),
                                                    find->extractButton(), find->resultsView()})
    EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();

  ASSERT_EQ(search(find, "cube"), (std::vector<QString>{"maps/world.pak | cube.msh"}));
  activate(find, 0);
  EXPECT_EQ(window->oFile()->nativeFolder(), (dir / "game" / "maps").string());
  EXPECT_EQ(window->oFile()->nativeFileName(), "world.pak");
  ASSERT_GE(window->oListView()->currentRow(), 0);
  EXPECT_EQ(window->oListView()->row(window->oListView()->currentRow()).text, "cube.msh");
}

TEST_F(FindInFolderTest, ContentAndNestedResultsShowTheirArchiveAndBadInputIsTold) {
  FindInFolder* find = openSearch();
  ASSERT_NE(find, nullptr);
  // With the hex box checked, the content is given as hex pairs. The hit is inside the archive
  // within the archive, and the chain is shown with › between the levels.
  ASSERT_EQ(search(find, "", "74 72 65 61 73 75 72 65", true), (std::vector<QString>{"maps/world.pak | inner.pak \u203A deep.txt"}));
  EXPECT_EQ(find->resultsView()->model()->index(0, SearchHitsModel::Offset).data().toString(), "7");
  // The archive inside the archive opens, its member selected; a filter
  // that would hide a member on the way gives way.
  window->oFile()->setCurrentNativeFile("world.pak");
  window->selectFile();
  window->activateFile();
  window->memberFilterBar()->nameBox()->setText("*.msh");
  activate(find, 0);
  EXPECT_EQ(window->oFile()->nativeFileName(), "world.pak");
  // Going into inner.pak is not done at once, so the test waits for the nesting depth to reach 1.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->archiveNesting().depth() == 1; }));
  EXPECT_EQ(window->archiveNesting().chain(), (std::vector<std::string>{"world.pak", "inner.pak"}));
  ASSERT_GE(window->oListView()->currentRow(), 0);
  EXPECT_EQ(window->oListView()->row(window->oListView()->currentRow()).text, "deep.txt");

  // A loose file goes to its folder and is selected.
  ASSERT_EQ(search(find, "notes"), (std::vector<QString>{"notes.txt | "}));
  activate(find, 0);
  EXPECT_EQ(window->oFile()->nativeFileName(), "notes.txt");

  // The lone "7" is not a pair, and the status line reports it by its character position. No run
  // starts, so Find stays enabled.
  find->contentField()->setText("7 1");
  find->hexBox()->setChecked(true);
  QTest::mouseClick(find->findButton(), Qt::LeftButton);
  EXPECT_EQ(find->statusLine()->text(), "Content: character 1 does not start a pair of hex digits.");
  EXPECT_TRUE(find->findButton()->isEnabled());
}

TEST_F(FindInFolderTest, ExtractFoundWritesTheDecodedMembers) {
  FindInFolder* find = openSearch();
  ASSERT_NE(find, nullptr);
  // The three hits are notes.txt, readme.txt and deep.txt, one at each depth.
  ASSERT_EQ(search(find, "*.txt").size(), 3u);
  testsupport::TempDir out;
  // The folder chooser returns the temporary folder instead of showing a dialog.
  find->setFolderChooser([&] { return QString::fromStdString(out.path().string()); });
  QTest::mouseClick(find->extractButton(), Qt::LeftButton);
  EXPECT_EQ(testsupport::readText(out / "deep.txt"), "hidden treasure");
  EXPECT_EQ(testsupport::readText(out / "readme.txt"), "the world");
  EXPECT_EQ(testsupport::readText(out / "notes.txt"), "nothing to see");
}

// Stop in the middle: the run ends as stopped, and nothing it found after
// Stop reaches the window.
TEST_F(FindInFolderTest, StopEndsTheRunAndNoResultArrivesAfterIt) {
  // 500 extra files make the run long enough that Stop lands while it is still going.
  for (int i = 0; i < 500; ++i) testsupport::writeFile(dir / "game" / ("file" + std::to_string(i) + ".txt"), text("x"));
  FindInFolder* find = openSearch();
  ASSERT_NE(find, nullptr);
  find->nameField()->setText("*.txt");
  QTest::mouseClick(find->findButton(), Qt::LeftButton);
  EXPECT_FALSE(find->findButton()->isEnabled());
  EXPECT_TRUE(find->stopButton()->isEnabled());
  QTest::mouseClick(find->stopButton(), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return find->findButton()->isEnabled(); }, 10000));
  // No hit is in the model after Stop, even though the run had files left to match.
  EXPECT_EQ(find->hits().rowCount(), 0);
  EXPECT_TRUE(find->statusLine()->text().endsWith("(stopped)")) << find->statusLine()->text().toStdString();
  EXPECT_FALSE(find->stopButton()->isEnabled());
}

}  // namespace
}  // namespace zen::explorer
