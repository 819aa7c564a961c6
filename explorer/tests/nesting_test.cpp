// Archives inside archives in the window: quick view of a member that is a
// PAK or a ZIP wrapper lists its members, which preview, save and extract as
// a loose archive's do, at every depth; the path bar shows the chain and
// goes back up, as Backspace and Alt+Up do; archives nested without end are
// refused in the status bar, and the window goes on.

#include <QSignalSpy>
#include <QToolButton>
#include <filesystem>
#include <map>

#include "archive/implode.h"
#include "archive/pak_writer.h"
#include "archive/zip_wrapper.h"
#include "dump/dump_text.h"
#include "explorer/archive_path_bar.h"
#include "explorer/member_preview.h"
#include "explorer/member_split.h"
#include "explorer/tests/demo_window.h"

namespace zen::explorer {
namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;

Bytes text(char c, std::size_t size) { return Bytes(size, static_cast<std::uint8_t>(c)); }

class Nesting : public Window {
 protected:
  void openArchive(const fs::path& archive) {
    openFolder(fs::relative(archive.parent_path(), demo).string());
    ASSERT_TRUE(doubleClick(qpath(archive.filename())));
    ASSERT_TRUE(window->oListView()->isVisible());
  }
  // Clicks the member and waits for it to be decoded.
  bool clickMember(const std::string& name) {
    const auto names = shownMembers();
    const auto at = std::find(names.begin(), names.end(), name);
    if (at == names.end()) return false;
    QtMemberList* list = window->oListView();
    const QModelIndex index = list->model()->index(static_cast<int>(at - names.begin()), 0);
    QSignalSpy decoded(&window->memberPreview(), &MemberPreview::decoded);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    return decoded.count() > 0 || decoded.wait(10000);
  }
  QString currentMember() {
    const int row = window->oListView()->currentRow();
    return row < 0 ? QString() : QString::fromStdString(window->oListView()->row(row).text);
  }
  // Quick view of the member, as Space in the member list.
  bool quickView(const std::string& name) {
    if (currentMember().toStdString() == name) {  // the cursor is on it: once it is decoded
      if (!QTest::qWaitFor([&] { return window->memberPreview().ready(); }, 10000)) return false;
    } else if (!clickMember(name)) {
      return false;
    }
    QTest::keyClick(window->oListView(), Qt::Key_Space);
    return true;
  }
  QString pathBar() {
    ArchivePathBar* bar = window->archivePathBar();
    return bar->isVisible() ? bar->text() : QString();
  }
  // The first line of the report pane, and of the dump of `bytes`.
  QString reportLine() { return report().section('\n', 0, 0); }
  static QString dumpLine(const Bytes& bytes) {
    return QString::fromLatin1(dump::pageText(std::span(bytes).first(std::min<std::size_t>(bytes.size(), 256))))
        .section("\r\n", 0, 0);
  }
  // Extract with no member chosen: every member of the archive shown, into a new folder.
  std::map<std::string, Bytes> extractAll(const std::string& folder) {
    const fs::path to = dir.path() / folder;
    fs::create_directories(to);
    window->setFolderChooser([to] { return qpath(to); });
    window->oListView()->clearSelection();
    window->extractMembersAction()->trigger();
    std::map<std::string, Bytes> files;
    for (const auto& e : fs::directory_iterator(to)) files[e.path().filename().string()] = testsupport::readFile(e.path());
    return files;
  }
};

// outer.pak › middle.pak › inner.pak, each with a member of its own.
TEST_F(Nesting, APakInsideAPakInsideAPak) {
  const Bytes deep = text('d', 700), mid = text('m', 500), top = text('t', 300);
  const Bytes inner = archive::buildPak({archive::storedMember("deep.txt", deep), archive::storedMember("b.bin", text('b', 9))});
  const Bytes middle = archive::buildPak({archive::storedMember("mid.txt", mid), archive::storedMember("inner.pak", inner)});
  const Bytes imploded = archive::implode(middle, 1024);
  ASSERT_LT(imploded.size(), middle.size());
  fs::create_directories(demo / "nest");
  testsupport::writeFile(demo / "nest" / "outer.pak",
                         archive::buildPak({archive::storedMember("top.txt", top),
                                            {"middle.pak", imploded, static_cast<std::uint32_t>(middle.size())}}));
  openArchive(demo / "nest" / "outer.pak");
  EXPECT_EQ(pathBar(), "") << "no path bar for a loose archive";

  ASSERT_TRUE(quickView("middle.pak"));  // imploded in its archive: decoded in memory
  EXPECT_EQ(pathBar(), "outer.pak \u203A middle.pak");
  EXPECT_EQ(shownMembers(), (std::vector<std::string>{"inner.pak", "mid.txt"}));  // sorted by name
  EXPECT_FALSE(arcexOn()) << "the script names archives on disk";
  ASSERT_TRUE(quickView("inner.pak"));
  EXPECT_EQ(pathBar(), "outer.pak \u203A middle.pak \u203A inner.pak");
  EXPECT_EQ(window->archivePathBar()->accessibleName(), "Archive path");

  // At the deepest level a member previews, saves and extracts as it is.
  ASSERT_TRUE(clickMember("deep.txt"));
  EXPECT_EQ(reportLine(), dumpLine(deep));
  dialog.choose((dir.path() / "saved.txt").string());
  QTest::keyClick(window->oListView(), Qt::Key_Return);
  EXPECT_EQ(testsupport::readFile(dir.path() / "saved.txt"), deep) << "Enter saves the member";
  EXPECT_EQ(extractAll("x_inner"), (std::map<std::string, Bytes>{{"deep.txt", deep}, {"b.bin", text('b', 9)}}));

  // Backspace goes up a level, the cursor on the archive left.
  QTest::keyClick(window->oListView(), Qt::Key_Backspace);
  EXPECT_EQ(pathBar(), "outer.pak \u203A middle.pak");
  EXPECT_EQ(currentMember(), "inner.pak");
  ASSERT_TRUE(clickMember("mid.txt"));
  EXPECT_EQ(reportLine(), dumpLine(mid));
  EXPECT_EQ(extractAll("x_middle"), (std::map<std::string, Bytes>{{"mid.txt", mid}, {"inner.pak", inner}}));

  // Alt+Up back to the loose archive, which is as activating it shows it.
  QTest::keyClick(window->oListView(), Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(pathBar(), "");
  EXPECT_EQ(currentMember(), "middle.pak");
  EXPECT_TRUE(arcexOn());
  EXPECT_EQ(extractAll("x_outer"), (std::map<std::string, Bytes>{{"top.txt", top}, {"middle.pak", middle}}));

  // A click on the path bar's first part goes up two levels at once.
  ASSERT_TRUE(quickView("middle.pak"));
  ASSERT_TRUE(quickView("inner.pak"));
  auto* first = window->archivePathBar()->findChild<QToolButton*>("archivePathPart0");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->text(), "outer.pak");
  QTest::mouseClick(first, Qt::LeftButton);
  EXPECT_EQ(pathBar(), "");
  EXPECT_EQ(shownMembers(), (std::vector<std::string>{"middle.pak", "top.txt"}));

  // Another file selected leaves the archive and every level inside it.
  ASSERT_TRUE(quickView("middle.pak"));
  ASSERT_EQ(window->archiveNesting().depth(), 1);
  openFolder("zn");
  ASSERT_TRUE(click("valley.btm"));
  EXPECT_EQ(window->archiveNesting().depth(), 0);
  EXPECT_FALSE(window->archivePathBar()->isVisible());
}

// The ZIP wrapper "save member" writes, inside a PAK: listed with its member
// decoded, which previews and extracts byte for byte; editing is refused.
TEST_F(Nesting, AZipWrapperInsideAPak) {
  Bytes note(4000);
  for (std::size_t i = 0; i < note.size(); ++i) note[i] = static_cast<std::uint8_t>("zen "[i % 4] + i / 997);
  const Bytes stream = archive::implode(note, 1024);
  const Bytes zip = archive::buildZipWrapper("note.txt", stream, 4000, archive::explodedCrc32(stream, 4000));
  fs::create_directories(demo / "nest");
  testsupport::writeFile(demo / "nest" / "box.pak",
                         archive::buildPak({archive::storedMember("note.txt.zip", zip),
                                            archive::storedMember("rose.btm", testsupport::readFile(testsupport::fixture("game/rose.btm")))}));
  openArchive(demo / "nest" / "box.pak");
  // While the preview follows the cursor, an archive is not opened: only when asked.
  ASSERT_TRUE(quickView("rose.btm"));
  ASSERT_TRUE(window->memberSplit()->isOpen());
  ASSERT_TRUE(clickMember("note.txt.zip"));
  EXPECT_EQ(window->archiveNesting().depth(), 0);
  ASSERT_TRUE(quickView("note.txt.zip"));
  EXPECT_EQ(pathBar(), "box.pak \u203A note.txt.zip");
  EXPECT_EQ(shownMembers(), std::vector<std::string>{"note.txt"});
  ASSERT_TRUE(clickMember("note.txt"));
  EXPECT_EQ(reportLine(), dumpLine(note));
  EXPECT_EQ(extractAll("x_zip"), (std::map<std::string, Bytes>{{"note.txt", note}}));
  // Export reads the level as it reads a loose archive: the member, exported as it is.
  const fs::path exported = dir.path() / "exported";
  window->setFolderChooser([&] { return qpath(exported); });
  window->exportAction()->trigger();
  ASSERT_FALSE(messages.messages.empty());
  EXPECT_EQ(messages.messages.back().text, "0 converted, 1 copied, 0 failed");
  // Under the member's name, not the in-memory file's.
  ASSERT_TRUE(fs::exists(exported / "note.txt.zip.d" / "note.txt"));
  EXPECT_EQ(testsupport::readFile(exported / "note.txt.zip.d" / "note.txt"), note);

  const std::size_t before = messages.messages.size();
  window->archiveActions().remove->trigger();
  ASSERT_EQ(messages.messages.size(), before + 1) << "Delete says why it cannot";
  EXPECT_NE(messages.messages.back().text.find("inside another archive"), std::string::npos);
  EXPECT_EQ(shownMembers(), std::vector<std::string>{"note.txt"}) << "nothing deleted";
}

// Ten archives each inside the one before: eight levels open, the ninth is
// refused in the status bar, and the window goes on (back up works).
TEST_F(Nesting, TooDeepANestingIsRefused) {
  Bytes archive = archive::buildPak({archive::storedMember("end.txt", text('e', 10))});
  for (int i = 0; i < 10; ++i)
    archive = archive::buildPak({archive::storedMember("level" + std::to_string(9 - i) + ".pak", archive)});
  fs::create_directories(demo / "nest");
  testsupport::writeFile(demo / "nest" / "bomb.pak", archive);
  openArchive(demo / "nest" / "bomb.pak");
  for (int level = 0; level < ArchiveNesting::kMaxDepth; ++level) {
    ASSERT_TRUE(quickView("level" + std::to_string(level) + ".pak"));
    ASSERT_EQ(window->archiveNesting().depth(), level + 1);
  }
  ASSERT_TRUE(quickView("level8.pak"));
  EXPECT_EQ(window->archiveNesting().depth(), ArchiveNesting::kMaxDepth);
  EXPECT_EQ(panel(1), "level8.pak is not opened: archives nest deeper than 8 here");
  EXPECT_EQ(shownMembers(), std::vector<std::string>{"level8.pak"});
  QTest::keyClick(window->oListView(), Qt::Key_Backspace);
  EXPECT_EQ(window->archiveNesting().depth(), ArchiveNesting::kMaxDepth - 1);
  EXPECT_EQ(currentMember(), "level7.pak");
}

// A ZIP whose directory says its member decodes to 1.5 GiB: refused before
// anything is decoded, said in the status bar; the archive stays listed.
TEST_F(Nesting, AZipThatWouldDecodeTooLargeIsRefused) {
  const Bytes stream = archive::implode(text('z', 5000), 1024);
  const Bytes bomb = archive::buildZipWrapper("huge.bin", stream, std::uint32_t{3} << 29, 0);
  fs::create_directories(demo / "nest");
  testsupport::writeFile(demo / "nest" / "zipbomb.pak", archive::buildPak({archive::storedMember("huge.bin.zip", bomb)}));
  openArchive(demo / "nest" / "zipbomb.pak");
  ASSERT_TRUE(quickView("huge.bin.zip"));
  EXPECT_EQ(window->archiveNesting().depth(), 0);
  EXPECT_TRUE(panel(1).startsWith("huge.bin.zip is not opened: its members are larger than the ")) << panel(1).toStdString();
  EXPECT_EQ(shownMembers(), std::vector<std::string>{"huge.bin.zip"});
  EXPECT_FALSE(window->archivePathBar()->isVisible());
}

}  // namespace
}  // namespace zen::explorer
