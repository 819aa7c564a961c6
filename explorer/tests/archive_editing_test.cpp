// Editing an archive from the window: changes staged from the menus, keys
// and drops are marked in the member list and previewed at once, Save
// archive writes exactly them (the rest byte for byte), and nothing is
// written or lost behind the user's back: leaving with unsaved changes asks,
// an archive another program replaced asks, a cancelled save leaves the
// archive as it was.

#include <QAction>
#include <QImage>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <thread>

#include "archive/member_decoding.h"
#include "archive/pak_directory.h"
#include "dump/dump_text.h"
#include "explorer/member_preview.h"
#include "explorer/tests/demo_window.h"

namespace zen::explorer {
namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::readFile;
using testsupport::writeFile;

struct Member {
  std::string name;
  Bytes packed;
  Bytes decoded;
};

// Every member of the archive, in directory order, with its packed bytes and
// its content decoded as a reader decodes it.
std::vector<Member> readMembers(const fs::path& path) {
  std::vector<Member> members;
  const auto directory = archive::readPakDirectory(path.string());
  EXPECT_TRUE(directory && !directory->truncated) << path;
  if (!directory) return members;
  const Bytes file = readFile(path);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  for (const archive::PakEntry& e : directory->entries) {
    Member m{e.name, {}, {}};
    m.packed.assign(file.begin() + e.offset, file.begin() + e.offset + e.packedSize);
    const auto result = archive::decodeMember(in.get(), file.size(), e, [&](auto block) {
      m.decoded.insert(m.decoded.end(), block.begin(), block.end());
      return true;
    });
    EXPECT_TRUE(result.ok()) << e.name;
    members.push_back(std::move(m));
  }
  return members;
}

std::vector<std::string> namesOf(const std::vector<Member>& members) {
  std::vector<std::string> names;
  for (const Member& m : members) names.push_back(m.name);
  return names;
}

const Member& named(const std::vector<Member>& members, const std::string& name) {
  static const Member none;
  for (const Member& m : members)
    if (m.name == name) return m;
  ADD_FAILURE() << name << " is not in the archive";
  return none;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// `names` with `name` taken out, or put in place of `replaced`.
std::vector<std::string> without(std::vector<std::string> names, const std::string& name) {
  names.erase(std::find(names.begin(), names.end(), name));
  return names;
}
std::vector<std::string> renamed(std::vector<std::string> names, const std::string& from, const std::string& to) {
  *std::find(names.begin(), names.end(), from) = to;
  return names;
}
std::vector<std::string> plus(std::vector<std::string> names, const std::string& name) {
  names.push_back(name);
  return names;
}

class Editing : public Window {
 protected:
  void SetUp() override {
    Window::SetUp();
    if (HasFatalFailure()) return;
    archive = demo / "zn" / "world.pak";
    before = readMembers(archive);
    original = readFile(archive);
    FrmEditQuestions();
    openFolder("zn");
    ASSERT_TRUE(doubleClick("world.pak"));
    ASSERT_TRUE(window->oListView()->isVisible());
    ASSERT_EQ(window->oListView()->count(), static_cast<int>(before.size()));
  }
  void FrmEditQuestions() {
    frmMain::EditQuestions q;
    q.files = [this](const QString& title, bool many) {
      fileQuestions.push_back(title);
      QStringList files;
      if (!chosenFiles.empty()) {
        files = chosenFiles.front();
        chosenFiles.pop_front();
      }
      EXPECT_TRUE(many || files.size() <= 1);
      return files;
    };
    q.name = [this](const QString&, const QString& name) -> std::optional<QString> {
      shownNames.push_back(name);
      if (givenNames.empty()) return std::nullopt;
      QString given = givenNames.front();
      givenNames.pop_front();
      return given;
    };
    q.unsaved = [this](const QString& question) {
      unsavedQuestions.push_back(question);
      if (unsavedAnswers.empty()) return frmMain::UnsavedAnswer::Cancel;
      const auto a = unsavedAnswers.front();
      unsavedAnswers.pop_front();
      return a;
    };
    window->setEditQuestions(q);
  }
  // Makes the member named `name` the current row, as a click does.
  void selectMember(const std::string& name) {
    const auto names = shownMembers();
    const auto at = std::find(names.begin(), names.end(), name);
    ASSERT_NE(at, names.end()) << name;
    QtMemberList* list = window->oListView();
    const QModelIndex index = list->model()->index(static_cast<int>(at - names.begin()), 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    list->setFocus();
  }
  // What the "Change" column says of the member shown as `name`.
  QString changeOf(const std::string& name) {
    const auto names = shownMembers();
    const auto at = std::find(names.begin(), names.end(), name);
    if (at == names.end()) return "(not shown)";
    return window->oListView()->model()->index(static_cast<int>(at - names.begin()), 4).data().toString();
  }
  fs::path file(const std::string& name, const Bytes& bytes) {
    const fs::path path = dir.path() / "files" / name;
    fs::create_directories(path.parent_path());
    writeFile(path, bytes);
    return path;
  }
  // The member's packed bytes are those of the archive before the edit.
  void expectCarried(const std::vector<Member>& after, const std::string& name) {
    EXPECT_EQ(named(after, name).packed, named(before, name).packed) << name;
  }

  fs::path archive;
  std::vector<Member> before;
  Bytes original;
  std::deque<QStringList> chosenFiles;
  std::vector<QString> fileQuestions;
  std::deque<QString> givenNames;
  std::vector<QString> shownNames;
  std::deque<frmMain::UnsavedAnswer> unsavedAnswers;
  std::vector<QString> unsavedQuestions;
};

TEST_F(Editing, TheCommandsAreInTheMenusWithTheirKeys) {
  const auto& a = window->archiveActions();
  QMenu* menu = window->menuBar()->findChild<QMenu*>("mnuArchive");
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->title(), "&Archive");
  EXPECT_EQ(menu->actions().mid(0, 4), (QList<QAction*>{a.replace, a.add, a.remove, a.rename}));
  EXPECT_TRUE(menu->actions().contains(window->editExternallyAction()));
  EXPECT_EQ(window->editExternallyAction()->shortcut(), QKeySequence("Ctrl+E"));
  EXPECT_TRUE(window->menuBar()->findChild<QMenu*>("mnuFile")->actions().contains(a.save));
  EXPECT_EQ(a.remove->shortcut(), QKeySequence(QKeySequence::Delete));
  EXPECT_EQ(a.rename->shortcut(), QKeySequence(Qt::Key_F2));
  EXPECT_EQ(a.save->shortcut(), QKeySequence("Ctrl+S"));
  for (QAction* each : {a.replace, a.add, a.remove, a.rename}) EXPECT_TRUE(each->isEnabled()) << each->text().toStdString();
  EXPECT_FALSE(a.save->isEnabled());  // nothing to save yet
  // Another folder: no archive, nothing to edit.
  openFolder("pictures");
  for (QAction* each : {a.replace, a.add, a.remove, a.rename}) EXPECT_FALSE(each->isEnabled());
}

// Replace, add, delete and rename, each by its key or menu command, are
// marked and shown at once; Save writes exactly them and carries the rest
// byte for byte; the list then shows the saved archive.
TEST_F(Editing, ChangesAreMarkedShownAndSavedExactly) {
  for (const char* name : {"valley.btm", "terrain.plt", "knot.msh", "readme.txt"})
    ASSERT_EQ(named(before, name).name, name);
  const Bytes newReadme = text("The valley, edited.\r\nA second line.\r\n");
  const Bytes notes = text("notes for the mod\n");
  QSignalSpy decoded(&window->memberPreview(), &MemberPreview::decoded);

  selectMember("readme.txt");
  chosenFiles.push_back({qpath(file("readme edited.txt", newReadme))});
  decoded.clear();
  QTest::keyClick(window->oListView(), Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(changeOf("readme.txt"), "replaced");
  // The preview and the dump show the new content.
  ASSERT_TRUE(decoded.count() > 0 || decoded.wait(10000));
  EXPECT_EQ(window->memberPreview().current().size, newReadme.size());
  EXPECT_EQ(report().section('\n', 0, 0),
            QString::fromLatin1(dump::pageText(newReadme)).section("\r\n", 0, 0));

  chosenFiles.push_back({qpath(file("notes.txt", notes))});
  window->archiveActions().add->trigger();
  EXPECT_EQ(changeOf("notes.txt"), "new");

  selectMember("terrain.plt");
  QTest::keyClick(window->oListView(), Qt::Key_Delete);
  EXPECT_EQ(changeOf("terrain.plt"), "deleted");

  selectMember("knot.msh");
  givenNames.push_back("knot2.msh");
  QTest::keyClick(window->oListView(), Qt::Key_F2);
  EXPECT_EQ(shownNames, (std::vector<QString>{"knot.msh"}));
  EXPECT_EQ(changeOf("knot2.msh"), "renamed");
  // A screen reader hears the change with the name.
  const auto names = shownMembers();
  const int knot = static_cast<int>(std::find(names.begin(), names.end(), "knot2.msh") - names.begin());
  EXPECT_EQ(window->oListView()->model()->index(knot, 0).data(Qt::AccessibleTextRole).toString(), "knot2.msh, renamed");

  EXPECT_EQ(readFile(archive), original);  // nothing written yet
  ASSERT_TRUE(window->archiveActions().save->isEnabled());
  window->archiveActions().save->trigger();
  EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text;

  const std::vector<Member> after = readMembers(archive);
  EXPECT_EQ(namesOf(after), plus(renamed(without(namesOf(before), "terrain.plt"), "knot.msh", "knot2.msh"), "notes.txt"));
  EXPECT_EQ(named(after, "readme.txt").decoded, newReadme);
  EXPECT_EQ(named(after, "notes.txt").decoded, notes);
  for (const std::string& name : namesOf(after))
    if (name != "readme.txt" && name != "notes.txt" && name != "knot2.msh") expectCarried(after, name);
  EXPECT_EQ(named(after, "knot2.msh").packed, named(before, "knot.msh").packed);
  // The list shows the archive as saved, with nothing left to save.
  EXPECT_EQ(shownMembers().size(), after.size());
  for (const std::string& name : namesOf(after)) EXPECT_EQ(changeOf(name), "") << name;
  EXPECT_FALSE(window->archiveActions().save->isEnabled());
  EXPECT_FALSE(window->archiveEditing().hasChanges());
}

// Names the format cannot hold, or that another member has, are refused
// with the reason, and nothing changes.
TEST_F(Editing, BadNamesAreRefusedWithTheReason) {
  const struct {
    QString name;
    std::string reason;
  } cases[] = {{"maps/knot.msh", "cannot hold"},
               {"", "cannot be empty"},
               {QString(128, 'k'), "at most 127 bytes"},
               {"readme.txt", "in the archive already"},
               {QString::fromUtf8("kn\u0151t.msh"), "Latin-1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    messages.messages.clear();
    selectMember("knot.msh");
    givenNames.push_back(c.name);
    window->archiveActions().rename->trigger();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].text.find(c.reason), std::string::npos) << messages.messages[0].text;
    EXPECT_EQ(changeOf("knot.msh"), "");
  }
  EXPECT_FALSE(window->archiveEditing().hasChanges());
}

// An archive with a second name (a hard link) is shown but not edited:
// writing it anew would part the names. The command says so.
TEST_F(Editing, AnArchiveThatCannotBeEditedSaysWhy) {
  fs::create_hard_link(archive, demo / "zn" / "world-link.pak");
  openFolder("pictures");
  openFolder("zn");
  ASSERT_TRUE(doubleClick("world.pak"));
  selectMember("knot.msh");
  QTest::keyClick(window->oListView(), Qt::Key_Delete);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_NE(messages.messages[0].text.find("hard links"), std::string::npos) << messages.messages[0].text;
  EXPECT_EQ(changeOf("knot.msh"), "");
  EXPECT_FALSE(window->archiveEditing().hasChanges());
}

// Extract reads the archive on disk: with unsaved changes it asks first.
TEST_F(Editing, ExtractWithUnsavedChangesAsksFirst) {
  selectMember("knot.msh");
  window->archiveActions().remove->trigger();
  int asked = 0;
  window->setFolderChooser([&] {
    ++asked;
    return QString();
  });
  messages.answers = {false};
  window->extractMembersAction()->trigger();
  ASSERT_EQ(messages.questions.size(), 1u);
  EXPECT_NE(messages.questions[0].find("unsaved changes"), std::string::npos);
  EXPECT_EQ(asked, 0);
  messages.answers = {true};
  window->extractMembersAction()->trigger();
  EXPECT_EQ(asked, 1);
}

// Closing the window, or going to another folder or file, with unsaved
// changes asks: Cancel stays with the changes, Discard drops them, Save
// writes them first.
TEST_F(Editing, LeavingWithUnsavedChangesAsks) {
  selectMember("terrain.plt");
  window->archiveActions().remove->trigger();
  ASSERT_TRUE(window->archiveEditing().hasChanges());

  unsavedAnswers = {frmMain::UnsavedAnswer::Cancel};
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(unsavedQuestions.size(), 1u);
  EXPECT_TRUE(unsavedQuestions[0].contains("world.pak has unsaved changes")) << unsavedQuestions[0].toStdString();

  unsavedAnswers = {frmMain::UnsavedAnswer::Cancel};
  openFolder("pictures");
  EXPECT_EQ(window->oDir()->path(), qpath(demo / "zn"));  // back with the archive
  EXPECT_EQ(window->oFile()->fileName(), "world.pak");
  EXPECT_EQ(changeOf("terrain.plt"), "deleted");

  unsavedAnswers = {frmMain::UnsavedAnswer::Cancel};
  ASSERT_TRUE(click("knot.msh"));
  EXPECT_EQ(window->oFile()->fileName(), "world.pak");
  EXPECT_EQ(changeOf("terrain.plt"), "deleted");
  EXPECT_EQ(unsavedQuestions.size(), 3u);
  EXPECT_EQ(readFile(archive), original);

  unsavedAnswers = {frmMain::UnsavedAnswer::Save};
  ASSERT_TRUE(click("knot.msh"));
  EXPECT_EQ(window->oFile()->fileName(), "knot.msh");
  EXPECT_EQ(namesOf(readMembers(archive)), without(namesOf(before), "terrain.plt"));
  EXPECT_FALSE(window->archiveEditing().active());

  // Discard: the changes go, the archive stays as saved.
  const Bytes saved = readFile(archive);
  ASSERT_TRUE(doubleClick("world.pak"));
  selectMember("knot.msh");
  window->archiveActions().remove->trigger();
  unsavedAnswers = {frmMain::UnsavedAnswer::Discard};
  EXPECT_TRUE(window->close());
  EXPECT_EQ(readFile(archive), saved);
  EXPECT_EQ(unsavedQuestions.size(), 5u);
}

// Another program put a new archive in the old one's place: Save says so,
// and "No" writes nothing and keeps the changes; "Yes" writes over it.
TEST_F(Editing, AnArchiveReplacedOnDiskIsNotOverwrittenUnlessTheUserSaysSo) {
  selectMember("readme.txt");
  givenNames.push_back("README.TXT");
  window->archiveActions().rename->trigger();
  ASSERT_TRUE(window->archiveEditing().hasChanges());
  // The other program writes a new file and renames it over the archive.
  Bytes other = original;
  other.push_back(0x5A);
  writeFile(demo / "zn" / "other.tmp", other);
  fs::rename(demo / "zn" / "other.tmp", archive);

  messages.answers = {false};
  window->archiveActions().save->trigger();
  ASSERT_EQ(messages.questions.size(), 1u);
  EXPECT_NE(messages.questions[0].find("replaced on disk"), std::string::npos) << messages.questions[0];
  EXPECT_EQ(readFile(archive), other);
  EXPECT_TRUE(window->archiveEditing().hasChanges());
  EXPECT_EQ(changeOf("README.TXT"), "renamed");

  messages.answers = {true};
  window->archiveActions().save->trigger();
  EXPECT_EQ(messages.questions.size(), 2u);
  EXPECT_EQ(namesOf(readMembers(archive)), renamed(namesOf(before), "readme.txt", "README.TXT"));
}

// An archive written in place meanwhile is never written over: the save
// says why and keeps the changes.
TEST_F(Editing, AnArchiveWrittenInPlaceIsRefusedWithTheReason) {
  selectMember("valley.btm");
  window->archiveActions().remove->trigger();
  Bytes other = original;
  other.push_back(0);
  writeFile(archive, other);  // the same file, written anew
  window->archiveActions().save->trigger();
  EXPECT_TRUE(messages.questions.empty());
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_NE(messages.messages[0].text.find("changed on disk"), std::string::npos) << messages.messages[0].text;
  EXPECT_EQ(readFile(archive), other);
  EXPECT_TRUE(window->archiveEditing().hasChanges());
}

// Cancel in the save's progress dialog: the archive is as it was, no
// temporary file is left, the changes are still there to save.
TEST_F(Editing, ACancelledSaveLeavesTheArchiveAndKeepsTheChanges) {
  selectMember("valley.btm");
  chosenFiles.push_back({qpath(file("valley.btm", Bytes(300000, 0x41)))});
  window->archiveActions().replace->trigger();
  const auto filesBefore = [&] {
    std::set<fs::path> files;
    for (const auto& e : fs::directory_iterator(demo / "zn")) files.insert(e.path());
    return files;
  }();

  // The save waits at its first bytes until the dialog's Cancel is clicked.
  std::atomic<bool> cancelled{false};
  window->setSaveObserver([&](std::uint64_t) {
    for (int i = 0; i < 1000 && !cancelled; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  QTimer clicker;
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    auto* progress = window->findChild<QProgressDialog*>();
    if (!progress || !progress->isVisible() || cancelled) return;
    QPushButton* cancel = progress->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    cancelled = true;
  });
  clicker.start(20);
  EXPECT_FALSE(window->saveArchiveCommand());
  clicker.stop();
  window->setSaveObserver({});
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(readFile(archive), original);
  std::set<fs::path> filesAfter;
  for (const auto& e : fs::directory_iterator(demo / "zn")) filesAfter.insert(e.path());
  EXPECT_EQ(filesAfter, filesBefore);
  EXPECT_TRUE(window->archiveEditing().hasChanges());
  EXPECT_EQ(changeOf("valley.btm"), "replaced");

  EXPECT_TRUE(window->saveArchiveCommand());
  EXPECT_EQ(named(readMembers(archive), "valley.btm").decoded, Bytes(300000, 0x41));
}

// Files dropped from a file manager: a new name is added, a member's name
// (or the name export gave a member's picture) replaces it once the user
// agrees; a folder is refused, saying so.
TEST_F(Editing, DroppedFilesAreAddedOrReplaceAfterAsking) {
  QtMemberList* list = window->oListView();
  // Drags the files over the list and drops them, as a file manager does;
  // whether the list took them.
  const auto drop = [&](const std::vector<fs::path>& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const fs::path& f : files) urls << QUrl::fromLocalFile(qpath(f));
    data.setUrls(urls);
    const QPoint at = list->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    return enter.isAccepted() && move.isAccepted() && drop.isAccepted();
  };
  const Bytes readme = text("dropped readme\n"), extra = text("extra\n");
  messages.answers = {true};
  ASSERT_TRUE(drop({file("readme.txt", readme), file("extra.bin", extra), dir.path() / "files"}));
  ASSERT_EQ(messages.questions.size(), 1u);
  EXPECT_NE(messages.questions[0].find("member named readme.txt"), std::string::npos);
  EXPECT_EQ(changeOf("readme.txt"), "replaced");
  EXPECT_EQ(changeOf("extra.bin"), "new");
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_NE(messages.messages[0].text.find("not a file"), std::string::npos);

  // An exported picture goes back into the member it was made of, converted.
  const fs::path exported = dir.path() / "exported";
  ASSERT_EQ(testsupport::runProgram(program("zenconv"), {"export", "-q", "-o", exported.string(), archive.string()}).exitCode, 0);
  messages.answers = {true};
  ASSERT_TRUE(drop({exported / "world" / "valley.btm.png"}));
  ASSERT_EQ(messages.questions.size(), 2u);
  EXPECT_NE(messages.questions[1].find("member named valley.btm."), std::string::npos) << messages.questions[1];
  EXPECT_NE(messages.questions[1].find("converted"), std::string::npos);
  EXPECT_EQ(changeOf("valley.btm"), "replaced");

  // Declined: the member stays as it is.
  messages.answers = {false};
  ASSERT_TRUE(drop({file("knot.msh", text("not a mesh"))}));
  EXPECT_EQ(messages.questions.size(), 3u);
  EXPECT_EQ(changeOf("knot.msh"), "");

  ASSERT_TRUE(window->saveArchiveCommand());
  const std::vector<Member> after = readMembers(archive);
  EXPECT_EQ(namesOf(after), plus(namesOf(before), "extra.bin"));
  EXPECT_EQ(named(after, "readme.txt").decoded, readme);
  EXPECT_EQ(named(after, "extra.bin").decoded, extra);
  EXPECT_EQ(named(after, "valley.btm").decoded, named(before, "valley.btm").decoded);
  expectCarried(after, "knot.msh");
}

// A standard file chosen for a member goes back to the member's format as
// import takes it: an exported picture or palette gives the member's bytes
// back exactly; a WAV and a glTF model give what zenconv import makes of them.
TEST_F(Editing, StandardFilesAreConvertedBackToTheMembersFormat) {
  const fs::path exported = dir.path() / "exported";
  ASSERT_EQ(testsupport::runProgram(program("zenconv"), {"export", "-q", "-o", exported.string(), archive.string()}).exitCode, 0);
  const fs::path files = exported / "world";
  const fs::path imported = dir.path() / "imported";
  ASSERT_EQ(testsupport::runProgram(program("zenconv"),
                                    {"import", "-q", "-o", imported.string(), (files / "knot.msh.glb").string(),
                                     (files / "tune.sfx.wav").string()})
                .exitCode,
            0);
  const struct {
    std::string member, file;
    Bytes expected;
  } cases[] = {{"valley.btm", "valley.btm.png", named(before, "valley.btm").decoded},
               {"terrain.plt", "terrain.plt.gpl", named(before, "terrain.plt").decoded},
               {"tune.sfx", "tune.sfx.wav", readFile(imported / "tune.sfx")},
               {"knot.msh", "knot.msh.glb", readFile(imported / "knot.msh")}};
  for (const auto& c : cases) {
    selectMember(c.member);
    chosenFiles.push_back({qpath(files / c.file)});
    window->archiveActions().replace->trigger();
    EXPECT_EQ(changeOf(c.member), "replaced") << c.member;
  }
  EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text;
  ASSERT_TRUE(window->saveArchiveCommand());
  const std::vector<Member> after = readMembers(archive);
  for (const auto& c : cases) {
    EXPECT_EQ(named(after, c.member).decoded, c.expected) << c.member;
    EXPECT_NE(named(after, c.member).decoded, readFile(files / c.file)) << c.member;
  }
}

// A standard file that cannot go back is refused with the reason; one that
// makes another kind of file asks first; either way nothing changes.
TEST_F(Editing, StandardFilesThatCannotReplaceTheMemberChangeNothing) {
  selectMember("valley.btm");
  chosenFiles.push_back({qpath(file("valley.btm.png", text("no picture at all")))});
  window->archiveActions().replace->trigger();
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_NE(messages.messages[0].text.find("cannot replace valley.btm"), std::string::npos) << messages.messages[0].text;

  const fs::path exported = dir.path() / "exported";
  ASSERT_EQ(testsupport::runProgram(program("zenconv"), {"export", "-q", "-o", exported.string(), archive.string()}).exitCode, 0);
  chosenFiles.push_back({qpath(exported / "world" / "tune.sfx.wav")});
  messages.answers = {false};
  window->archiveActions().replace->trigger();
  ASSERT_EQ(messages.questions.size(), 1u);
  EXPECT_NE(messages.questions[0].find("converts to a .sfx file"), std::string::npos) << messages.questions[0];
  EXPECT_EQ(changeOf("valley.btm"), "");
  EXPECT_FALSE(window->archiveEditing().hasChanges());
}

// Edit externally: the member opens as the file export makes of it; when the
// other program saves it (writing it in place, or renaming a new file over
// it), the window offers to put it back, converted as Replace converts.
TEST_F(Editing, AMemberEditedExternallyIsOfferedBackWhenSaved) {
  std::vector<QString> opened;
  window->setExternalOpener([&](const QString& file) {
    opened.push_back(file);
    return true;
  });
  const auto waitForQuestion = [&](std::size_t count) {
    return QTest::qWaitFor([&] { return messages.questions.size() >= count; }, 10000);
  };

  // A text member: the decoded file as it is, written in place.
  selectMember("readme.txt");
  window->editExternallyAction()->trigger();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].endsWith("/readme.txt")) << opened[0].toStdString();
  EXPECT_EQ(readFile(opened[0].toStdString()), named(before, "readme.txt").decoded);
  const Bytes readme = text("edited elsewhere\n");
  messages.answers = {true};
  writeFile(opened[0].toStdString(), readme);
  ASSERT_TRUE(waitForQuestion(1));
  EXPECT_NE(messages.questions[0].find("Put the change into world.pak as readme.txt"), std::string::npos)
      << messages.questions[0];
  EXPECT_EQ(changeOf("readme.txt"), "replaced");

  // A picture: its PNG, one pixel changed by a program that drops what
  // export put in it and saves by renaming a new file over the old.
  selectMember("valley.btm");
  window->editExternallyAction()->trigger();
  ASSERT_EQ(opened.size(), 2u);
  const std::string png = opened[1].toStdString();
  ASSERT_TRUE(opened[1].endsWith("/valley.btm.png")) << png;
  QImage picture(opened[1]);
  ASSERT_FALSE(picture.isNull());
  if (picture.format() == QImage::Format_Indexed8)
    picture.setPixel(0, 0, (picture.pixelIndex(0, 0) + 1) % picture.colorCount());
  else
    picture.setPixelColor(0, 0, QColor(255 - picture.pixelColor(0, 0).red(), 0, 0));
  const fs::path edited = dir.path() / "edited" / "valley.btm.png";
  fs::create_directories(edited.parent_path());
  ASSERT_TRUE(picture.save(qpath(edited), "PNG"));
  fs::copy_file(edited, png + ".new");
  messages.answers = {true};
  fs::rename(png + ".new", png);
  ASSERT_TRUE(waitForQuestion(2));
  EXPECT_EQ(changeOf("valley.btm"), "replaced");

  ASSERT_TRUE(window->saveArchiveCommand());
  // What zenconv import --into makes of the same picture in the archive as it was.
  const fs::path oracle = dir.path() / "oracle" / "world.pak";
  fs::create_directories(oracle.parent_path());
  writeFile(oracle, original);
  ASSERT_EQ(testsupport::runProgram(program("zenconv"), {"import", "-q", "--into", oracle.string(), edited.string()})
                .exitCode,
            0);
  const std::vector<Member> after = readMembers(archive);
  EXPECT_EQ(named(after, "readme.txt").decoded, readme);
  EXPECT_EQ(named(after, "valley.btm").decoded, named(readMembers(oracle), "valley.btm").decoded);
  EXPECT_NE(named(after, "valley.btm").decoded, named(before, "valley.btm").decoded);

  // Saved again after the archive was: offered again, into the archive as it is now.
  messages.answers = {false};
  writeFile(opened[0].toStdString(), text("edited once more\n"));
  ASSERT_TRUE(waitForQuestion(3));
  EXPECT_FALSE(window->archiveEditing().hasChanges());
}

// A member saved in the other program while the archive is being written
// waits for the save to end: the edit is not touched under the writer.
TEST_F(Editing, AnExternalSaveDuringASaveIsOfferedAfterIt) {
  std::vector<QString> opened;
  window->setExternalOpener([&](const QString& file) {
    opened.push_back(file);
    return true;
  });
  selectMember("readme.txt");
  window->editExternallyAction()->trigger();
  ASSERT_EQ(opened.size(), 1u);
  selectMember("knot.msh");
  window->archiveActions().remove->trigger();

  // The writer stops at its first bytes long enough for the window to
  // notice the other program's save.
  std::atomic<bool> once{false};
  window->setSaveObserver([&](std::uint64_t) {
    if (once.exchange(true)) return;
    writeFile(opened[0].toStdString(), text("saved during the save\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  });
  messages.answers = {true};
  ASSERT_TRUE(window->saveArchiveCommand());
  window->setSaveObserver({});
  EXPECT_TRUE(messages.questions.empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.questions.empty(); }, 10000));
  EXPECT_EQ(changeOf("readme.txt"), "replaced");
  EXPECT_EQ(namesOf(readMembers(archive)), without(namesOf(before), "knot.msh"));
}

// Save member as of a member with unsaved new content or a new name writes
// what the archive will hold; an unchanged member is saved as before.
TEST_F(Editing, SavingAChangedMemberWritesItsNewContent) {
  const Bytes readme = text("new readme\n");
  selectMember("readme.txt");
  chosenFiles.push_back({qpath(file("r.txt", readme))});
  window->archiveActions().replace->trigger();
  selectMember("knot.msh");
  givenNames.push_back("knot2.msh");
  window->archiveActions().rename->trigger();

  const struct {
    std::string member, savedAs;
    Bytes expected;
  } cases[] = {{"readme.txt", "readme saved.txt", readme},
               {"knot2.msh", "knot saved.msh", named(before, "knot.msh").decoded},
               {"valley.btm", "valley saved.btm", named(before, "valley.btm").decoded}};
  for (const auto& c : cases) {
    const fs::path to = dir.path() / "saved" / c.savedAs;
    fs::create_directories(to.parent_path());
    selectMember(c.member);
    dialog.choose(to.string(), 3);  // an imploded member's third choice is "decoded"
    QTest::keyClick(window->oListView(), Qt::Key_Return);
    EXPECT_EQ(readFile(to), c.expected) << c.member;
  }
  EXPECT_EQ(dialog.shown.back().fileName, "valley.btm");
}

// Members dragged out arrive as files of their decoded content (the unsaved
// new content for a replaced member), named as a save would name them.
TEST_F(Editing, DraggedMembersArriveAsDecodedFiles) {
  const Bytes knot = text("replaced knot");
  selectMember("knot.msh");
  chosenFiles.push_back({qpath(file("k.msh", knot))});
  window->archiveActions().replace->trigger();

  QtMemberList* list = window->oListView();
  ASSERT_TRUE(list->model()->flags(list->model()->index(0, 0)) & Qt::ItemIsDragEnabled);
  QModelIndexList rows;
  for (int p = 0; p < list->count(); ++p)
    for (int c = 0; c < list->model()->columnCount(); ++c) rows << list->model()->index(p, c);
  std::unique_ptr<QMimeData> data(list->model()->mimeData(rows));
  ASSERT_TRUE(data);
  std::map<std::string, Bytes> arrived;
  for (const QUrl& url : data->urls()) {
    ASSERT_TRUE(url.isLocalFile());
    const fs::path path = url.toLocalFile().toStdString();
    arrived[path.filename().string()] = readFile(path);
  }
  std::map<std::string, Bytes> expected;
  for (const Member& m : before) expected[m.name] = m.decoded;
  expected["knot.msh"] = knot;
  EXPECT_EQ(arrived, expected);
}

}  // namespace
}  // namespace zen::explorer
