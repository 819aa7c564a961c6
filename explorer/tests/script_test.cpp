// The extraction script window, its script and its runner: the script's
// bytes, the member filter, the runner on foreign lines, and the whole run
// from an archive open in the explorer to the members unpacked by zipex.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <unistd.h>

#include "archive/implode.h"
#include "archive/pak_writer.h"
#include "explorer/arcex_script.h"
#include "explorer/file_system_lists.h"
#include "explorer/frm_main.h"
#include "explorer/frm_script.h"
#include "explorer/qt_member_list.h"
#include "explorer/script_runner.h"
#include "testsupport/fixtures.h"
#include "testsupport/port_fakes.h"
#include "testsupport/temp_dir.h"

namespace zen::explorer {
namespace {

namespace fs = std::filesystem;
QString qpath(const fs::path& p) { return QString::fromStdString(p.string()); }

std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ArcexScript, LinesForBothPlatformFamilies) {
  EXPECT_EQ(scriptCdLine("/data/out/"), "cd \"/data/out/\"\r\n");
  EXPECT_EQ(scriptExtractLine(false, "/opt/zipex", "rose.btm"), "cmd /c \"/opt/zipex\" -Extract \"rose.btm.zip\"\r\n");
  EXPECT_EQ(scriptExtractLine(true, "/opt/zipex", "my file"), "command /c \"/opt/zipex\" -Extract \"my file.zip\"\r\n");
  EXPECT_EQ(scriptDelLine("a b.msh"), "Del \"a b.msh.zip\"\r\n");
  EXPECT_EQ(scriptExtractLine(false, "/x", "caf\xE9"), "cmd /c \"/x\" -Extract \"caf\xE9.zip\"\r\n") << "bytes as they are";
}

TEST(ArcexScript, NamesTheQuotingCannotCarry) {
  for (const std::string good : {"a.btm", "with space.txt", "NOEXT", "caf\xE9", "a(1)!.x", "semi;colon"})
    EXPECT_TRUE(isScriptSafeName(good)) << good;
  for (const std::string& bad : std::vector<std::string>{"", ".", "..", "a/b", "a\\b", "q\"uote", "100%", "a&b", "a|b", "a<b", "a>b", "a^b",
                                "cr\rx", "lf\nx", std::string("n\0l", 3)})
    EXPECT_FALSE(isScriptSafeName(bad)) << bad;
}

TEST(ArcexScript, MemberFilter) {
  struct Case {
    int mode;
    std::string pattern, name;
    bool selected, chosen;
  };
  const std::vector<Case> cases{
      {kAllFiles, "", "x", false, true},          {kSelectedFiles, "", "x", true, true},
      {kSelectedFiles, "", "x", false, false},    {kPatternFiles, "  ", "x", false, false},
      {kPatternFiles, "ab*.btm", "ABX.BTM", false, true}, {kPatternFiles, "ab*.btm", "abx.plt", false, false},
      {kPatternFiles, "ab*.btm", "xab.btm", false, false}, {kPatternFiles, "*.btm", "rose.btm", false, true},
      {kPatternFiles, "*.btm", "rose.plt", false, false}, {kPatternFiles, "ab*", "abc", false, true},
      {kPatternFiles, "*", "anything", false, true},  {kPatternFiles, "*.*", "NOEXT", false, true},
      {kPatternFiles, "rose.btm", "ROSE.btm", false, true}, {kPatternFiles, "rose", "rose.btm", false, false},
      {kPatternFiles, "abcd*", "ab", false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(memberChosen(c.mode, c.pattern, c.name, c.selected), c.chosen) << c.mode << " " << c.pattern << " " << c.name;
}

TEST(ScriptRunnerTest, AForeignLineStopsTheRunBeforeAnythingRuns) {
  testsupport::TempDir dir;
  testsupport::writeText(dir / "keep.zip", "x");
  testsupport::writeText(dir / "_arcex_.bat", "cd \"" + dir.path().string() + "/\"\r\nDel \"keep.zip\"\r\nrm -rf /\r\n");
  ScriptRunner runner;
  QSignalSpy done(&runner, &ScriptRunner::finished);
  runner.start(qpath(dir / "_arcex_.bat"));
  ASSERT_TRUE(done.count() == 1 || done.wait(5000));
  const QString message = done.at(0).at(0).toString();
  EXPECT_TRUE(message.contains("line 3")) << message.toStdString();
  EXPECT_TRUE(message.endsWith("\r\nrm -rf /")) << message.toStdString();
  EXPECT_TRUE(fs::exists(dir / "keep.zip"));

  const std::vector<std::pair<std::string, int>> foreign{
      {"cmd /c \"/bin/sh\" -c \"x.zip\"\r\n", 1},
      {"Del \"../up.zip\"\r\n", 1},
      {"Del \"a.txt\"\r\n", 1},
      {"cd \"/tmp\"\r\n\r\ncd \"/tmp\"\r\n", 2},
      {"cmd /c \"/bin/true\" -Extract \"a.zip\" & rm x\r\n", 1},
      {"CD \"/tmp\"\r\n", 1},
  };
  for (const auto& [text, line] : foreign) EXPECT_EQ(parseScript(text).foreignLine, line) << text;
  const ParsedScript good = parseScript("cd \"/d/\"\r\ncommand /c \"/p q/zipex\" -Extract \"m n.zip\"\r\nDel \"m n.zip\"\r\n");
  ASSERT_EQ(good.foreignLine, 0);
  ASSERT_EQ(good.steps.size(), 3u);
  EXPECT_EQ(good.steps[1].path, "/p q/zipex");
  EXPECT_EQ(good.steps[1].argument, "m n.zip");
}

// A wrapper whose Latin-1 name cannot cross to the archiver as text is handed
// over under a plain stand-in name and given its own name back afterwards;
// a failing archiver is reported by the member's name.
TEST(ScriptRunnerTest, ALatin1WrapperGoesToTheArchiverUnderAStandInName) {
  testsupport::TempDir dir;
  const std::string member = "r\xE9sum\xE9.txt";
  testsupport::writeText(dir / (member + ".zip"), "wrapper");
  // The first stand-in name is taken: that file stays as it is, the next name is used.
  const std::string taken = "_arcex_" + std::to_string(::getpid()) + "_1.zip";
  testsupport::writeText(dir / taken, "someone else's");
  testsupport::writeText(dir / "archiver", "#!/bin/sh\necho \"$1 $2\" > seen\nexit 1\n");
  fs::permissions(dir / "archiver", fs::perms::owner_all);
  // No Del line, so that the wrapper stays to be seen.
  testsupport::writeText(dir / "_arcex_.bat", scriptCdLine(dir.path().string() + "/") +
                                                  scriptExtractLine(false, (dir / "archiver").string(), member));
  ScriptRunner runner;
  QSignalSpy done(&runner, &ScriptRunner::finished);
  runner.start(qpath(dir / "_arcex_.bat"), 1);
  ASSERT_TRUE(done.count() == 1 || done.wait(5000));
  EXPECT_EQ(done.at(0).at(0).toString().toStdString(), "1 member(s) extracted into " + dir.path().string() +
                                                           "/.\r\nThe archiver reported an error for: r\xC3\xA9sum\xC3\xA9.txt.zip");
  EXPECT_TRUE(done.at(0).at(1).toBool());
  EXPECT_EQ(testsupport::readText(dir / "seen"), "-Extract _arcex_" + std::to_string(::getpid()) + "_2.zip\n");
  EXPECT_EQ(testsupport::readText(dir / taken), "someone else's");
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"_arcex_.bat", taken, "archiver", member + ".zip", "seen"}));
}

// Everything below `root` but `except` and what lies in it, each entry with
// its size: what a run must leave as it was.
std::vector<std::string> everythingBut(const fs::path& root, const fs::path& except) {
  std::vector<std::string> found;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path() == except) {
      it.disable_recursion_pending();
      continue;
    }
    found.push_back(it->path().string() + (it->is_regular_file() ? " " + std::to_string(it->file_size()) : "/"));
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The explorer on a folder holding the sample archive, with zipex beside the
// program (which the settings take as the archiver on first use).
class Explorer {
 public:
  void start() {
    fs::create_directories(dir / "game");
    fs::create_directories(dir / "out");
    fs::copy_file(testsupport::fixture("game/sample.pak"), dir / "game/sample.pak");
    fs::copy_file(testsupport::program("zipex"), dir / "zipex");
    frmMain::Options options;
    options.programFolder = qpath(dir.path());
    options.startFolder = qpath(dir / "game");
    options.fileDialog = &dialog;
    options.messages = &messages;
    window = std::make_unique<frmMain>(options);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_EQ(window->settings().pkzipPath, qpath(dir / "zipex")) << "the archiver beside the program";
    window->settings().shortcutPath = qpath(dir / "out");
  }
  void openArchive(const QString& name = "sample.pak", int members = 8) {
    FileList* list = window->oFile();
    list->refresh();
    const auto found = list->findItems(name, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty());
    const QPoint at = list->visualItemRect(found.first()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(window->oListView()->count(), members);
  }
  std::vector<std::string> sampleMembers() const { return listing(testsupport::fixture("game/sample.pak.d")); }

  testsupport::TempDir dir;
  testsupport::ScriptedFileDialog dialog;
  testsupport::ScriptedMessageBoxes messages;
  std::unique_ptr<frmMain> window;
};

class ScriptWindow : public ::testing::Test, protected Explorer {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start()); }
  void openSample() { ASSERT_NO_FATAL_FAILURE(openArchive()); }
  // Presses "&Ok" and waits for the runner to finish the script; returns its report.
  std::string runScript(frmScript& script) {
    QSignalSpy done(&window->scriptRunner(), &ScriptRunner::finished);
    QTest::mouseClick(script.cmdValidate(1), Qt::LeftButton);
    EXPECT_FALSE(script.isVisible());
    if (done.count() == 0 && !done.wait(20000)) {
      ADD_FAILURE() << "the script did not end";
      return {};
    }
    EXPECT_FALSE(done.at(0).at(1).toBool()) << done.at(0).at(0).toString().toStdString();
    return done.at(0).at(0).toString().toStdString();
  }
  std::string report(int count) const { return std::to_string(count) + " member(s) extracted into " + (dir / "out").string() + "/."; }
  std::vector<std::string> expected(const std::vector<std::string>& names) {
    std::vector<std::string> all = names;
    all.push_back("_arcex_.bat");
    std::sort(all.begin(), all.end());
    return all;
  }
  void expectMembers(const std::vector<std::string>& names) {
    EXPECT_EQ(listing(dir / "out"), expected(names));
    for (const auto& n : names)
      EXPECT_EQ(testsupport::readFile(dir / "out" / n), testsupport::readFile(testsupport::fixture("game/sample.pak.d/" + n))) << n;
  }
};

TEST_F(ScriptWindow, AllFilesEndToEnd) {
  openSample();
  auto script = window->makeScriptWindow();
  script->show();
  EXPECT_TRUE(script->memberMode());
  EXPECT_EQ(script->lPath(2)->text(), "Destination:");
  EXPECT_TRUE(script->OptSel(0)->isChecked()) << "nothing selected: All Files";
  EXPECT_EQ(script->cbPath()->currentText(), qpath(dir / "out") + "/");
  EXPECT_EQ(runScript(*script), report(8));
  ASSERT_EQ(messages.messages.size(), 1u) << "the end of the run is told";
  EXPECT_EQ(messages.messages[0].text, report(8));
  EXPECT_EQ(messages.messages[0].icon, core::MessageIcon::Information);
  expectMembers(sampleMembers());
  // Three-line forms only, CR LF, "cmd " on this platform family.
  const std::string bat = testsupport::readText(dir / "out/_arcex_.bat");
  EXPECT_EQ(bat.rfind("cd \"" + (dir / "out").string() + "/\"\r\ncmd /c \"", 0), 0u) << bat;
  EXPECT_NE(bat.find("\" -Extract \"rose.plt.zip\"\r\nDel \"rose.plt.zip\"\r\n"), std::string::npos) << bat;
}

TEST_F(ScriptWindow, PatternAndSelectedFiles) {
  openSample();
  {
    auto script = window->makeScriptWindow();
    script->show();
    script->tSel()->setText("*.btm");
    EXPECT_TRUE(script->OptSel(2)->isChecked());
    EXPECT_EQ(runScript(*script), report(2));
    expectMembers({"alias.btm", "rose.btm"});
  }
  fs::remove_all(dir / "out");
  fs::create_directories(dir / "out");
  QtMemberList* list = window->oListView();
  for (int row : {2, 3})  // cube.msh and readme.txt
    list->selectionModel()->select(list->model()->index(list->table().positionOf(row), 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  auto script = window->makeScriptWindow();
  script->show();
  EXPECT_TRUE(script->OptSel(1)->isChecked());
  runScript(*script);
  expectMembers({"cube.msh", "readme.txt"});
}

TEST_F(ScriptWindow, AMemberThatCannotBeWrittenIsReportedAndTheOthersStillCome) {
  openSample();
  fs::create_directories(dir / "out/rose.plt.zip");  // a folder where its wrapper goes
  auto script = window->makeScriptWindow();
  script->show();
  EXPECT_EQ(runScript(*script), report(7));
  ASSERT_EQ(messages.messages.size(), 2u);
  EXPECT_EQ(messages.messages[0].title, "Arcex");
  EXPECT_EQ(messages.messages[0].text.rfind("1 member(s) could not be extracted; the first was rose.plt: ", 0), 0u)
      << messages.messages[0].text;
  EXPECT_TRUE(fs::is_directory(dir / "out/rose.plt.zip")) << "the folder in the way stays";
  EXPECT_FALSE(fs::exists(dir / "out/rose.plt"));
  std::vector<std::string> others = sampleMembers();
  std::erase(others, "rose.plt");
  fs::remove(dir / "out/rose.plt.zip");
  expectMembers(others);
}

TEST_F(ScriptWindow, MissingUtilityAndChecks) {
  window->settings().pkzipPath = "  ";
  openSample();
  auto script = window->makeScriptWindow();
  script->show();
  QTest::qWait(50);
  EXPECT_FALSE(script->isVisible());
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].title, "Missing Utility");
  EXPECT_NE(messages.messages[0].text.find("zipex"), std::string::npos);
  EXPECT_EQ(messages.messages[0].text.rfind("Sorry, but you must download the pkzip25.exe\r\nutility (", 0), 0u);

  window->settings().pkzipPath = qpath(testsupport::program("zipex"));
  messages.messages.clear();
  script = window->makeScriptWindow();
  script->show();
  script->oDirFld()->setPath(qpath(dir / "out"));
  script->tPak()->setReadOnly(false);
  script->tPak()->setText(qpath(dir / "none.pak"));
  QTest::mouseClick(script->cmdValidate(1), Qt::LeftButton);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].title, "Arcex Error");
  EXPECT_EQ(messages.messages[0].text, (dir / "none.pak").string() + " doesn't exist!");
  EXPECT_TRUE(script->isVisible());
  EXPECT_EQ(listing(dir / "out"), std::vector<std::string>{});
}

TEST_F(ScriptWindow, ScriptModeOnlyChecksAndCloses) {
  auto script = window->makeScriptWindow();  // no archive open
  script->show();
  EXPECT_FALSE(script->memberMode());
  EXPECT_EQ(script->lPath(2)->text(), "Script:");
  EXPECT_FALSE(script->OptSel(1)->isEnabled());
  script->tPak()->setText(qpath(dir / "game/sample.pak"));
  script->tScript()->setText(qpath(dir / "out/x.bat"));
  QApplication::setActiveWindow(script.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(script.get()));
  script->tSel()->setFocus();
  QTest::keyClicks(script->tSel(), "*.*");
  EXPECT_TRUE(script->OptSel(2)->isChecked());
  script->tScript()->setFocus();
  EXPECT_TRUE(script->OptSel(0)->isChecked()) << "leaving \"*.*\" checks All Files";
  QTest::mouseClick(script->cmdValidate(1), Qt::LeftButton);
  EXPECT_FALSE(script->isVisible());
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_TRUE(fs::is_empty(dir / "out"));
}

// While it lives, a test that runs as root acts as the plain user "nobody",
// so that members sent anywhere but the named folder (the root folder above
// all) could not be written there unseen. handOver() gives that user a
// folder tree first.
class AsPlainUser {
 public:
  static constexpr uid_t kNobody = 65534;
  static bool needed() { return ::geteuid() == 0; }
  // True when every folder down to `path` lets other users through.
  static bool reachable(const fs::path& path) {
    for (fs::path at = fs::absolute(path); at != at.root_path(); at = at.parent_path())
      if ((fs::status(at).permissions() & fs::perms::others_exec) == fs::perms::none) return false;
    return true;
  }
  static void handOver(const fs::path& root) {
    if (!needed()) return;
    ASSERT_TRUE(reachable(root.parent_path())) << root << " is closed to other users";
    ASSERT_EQ(::lchown(root.c_str(), kNobody, kNobody), 0);
    for (const auto& e : fs::recursive_directory_iterator(root)) ASSERT_EQ(::lchown(e.path().c_str(), kNobody, kNobody), 0);
  }
  // The real ids change too (root stays only as the saved id, to come back
  // by), so that the programs started meanwhile run wholly as the plain
  // user: one whose real and effective users differ is not dumpable, and
  // the leak checker of a sanitizer build cannot look into it.
  AsPlainUser() {
    if (!m_dropped) return;
    EXPECT_EQ(::setresgid(kNobody, kNobody, 0), 0);
    EXPECT_EQ(::setresuid(kNobody, kNobody, 0), 0);
  }
  ~AsPlainUser() {
    if (!m_dropped) return;
    EXPECT_EQ(::setresuid(0, 0, 0), 0);
    EXPECT_EQ(::setresgid(0, 0, 0), 0);
  }

 private:
  bool m_dropped = needed();
};

// Where the members go: the destination box typed into, a folder picked in
// the folder list, a typed folder that does not exist, a custom shortcut
// folder removed since it was set, an emptied box and a relative folder;
// each ended by "&Ok" alone, or by Escape or "&Cancel" pressed while the
// first member is written. The custom shortcut folder "out" and the
// program's folder are the wrong places that must stay as they were.
TEST(ScriptWindowDestinations, MembersGoWhereTheBoxSaysOrNowhere) {
  enum class Destination { Typed, Chosen, Missing, Stale, Emptied, Relative };
  enum class Ending { Ok, Escape, Cancel };
  // The cases' folders lie where "nobody" can reach them.
  const QByteArray tmpdir = qgetenv("TMPDIR");
  if (AsPlainUser::needed() && !AsPlainUser::reachable(fs::temp_directory_path())) qputenv("TMPDIR", "/tmp");
  const auto restoreTmpdir = qScopeGuard([&] { tmpdir.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", tmpdir); });
  for (Destination how : {Destination::Typed, Destination::Chosen, Destination::Missing, Destination::Stale,
                          Destination::Emptied, Destination::Relative})
    for (Ending ending : {Ending::Ok, Ending::Escape, Ending::Cancel}) {
      SCOPED_TRACE("destination " + std::to_string(static_cast<int>(how)) + ", ending " + std::to_string(static_cast<int>(ending)));
      Explorer e;
      ASSERT_NO_FATAL_FAILURE(e.start());
      fs::create_directories(e.dir / "typed folder");
      fs::create_directories(e.dir / "chosen");
      if (how == Destination::Stale) e.window->settings().shortcutPath = qpath(e.dir / "gone") + "/";
      ASSERT_NO_FATAL_FAILURE(e.openArchive());
      auto script = e.window->makeScriptWindow();
      script->show();
      QLineEdit* box = script->cbPath()->lineEdit();

      fs::path named = e.dir / "(nowhere)";
      std::string refusal;
      switch (how) {
        case Destination::Typed:
          named = e.dir / "typed folder";
          box->clear();
          QTest::keyClicks(box, qpath(named) + "/");  // every separator typed before the one the box adds
          EXPECT_EQ(box->text().toStdString(), named.string() + "/");
          break;
        case Destination::Chosen:
          named = e.dir / "chosen";
          script->cbPath()->showPopup();
          ASSERT_TRUE(script->oDirFld()->isVisible());
          ASSERT_TRUE(script->oDirFld()->setPath(qpath(named)));
          script->cbPath()->showPopup();
          EXPECT_FALSE(script->oDirFld()->isVisible());
          EXPECT_EQ(box->text().toStdString(), named.string() + "/");
          break;
        case Destination::Missing:
          named = e.dir / "missing";
          box->clear();
          QTest::keyClicks(box, qpath(named));
          refusal = named.string() + "/ doesn't exist!";
          break;
        case Destination::Stale:
          named = e.dir / "gone";
          EXPECT_EQ(box->text().toStdString(), named.string() + "/") << "the box shows the folder as it was set";
          refusal = named.string() + "/ doesn't exist!";
          break;
        case Destination::Emptied:
          box->clear();
          EXPECT_EQ(box->text().toStdString(), "");
          refusal = "Empty Destination not allowed!";
          break;
        case Destination::Relative:
          box->clear();
          QTest::keyClicks(box, "out");
          refusal = "out/ is not a full path!";
          break;
      }

      ASSERT_NO_FATAL_FAILURE(AsPlainUser::handOver(e.dir.path()));
      const std::vector<std::string> outside = everythingBut(e.dir.path(), named), root = listing("/");
      QSignalSpy done(&e.window->scriptRunner(), &ScriptRunner::finished);
      bool closedAtOnce = false;
      {
        AsPlainUser plain;
        if (ending != Ending::Ok)
          QTimer::singleShot(0, script.get(), [&] {
            if (ending == Ending::Escape)
              QTest::keyClick(script.get(), Qt::Key_Escape);
            else
              QTest::mouseClick(script->cmdValidate(0), Qt::LeftButton);
            closedAtOnce = !script->isVisible();
          });
        QTest::mouseClick(script->cmdValidate(1), Qt::LeftButton);
        if (refusal.empty())
          EXPECT_TRUE(done.count() == 1 || done.wait(20000)) << "the script did not end";
        else
          QTest::qWait(20);  // the Escape or Cancel comes now
      }

      EXPECT_EQ(everythingBut(e.dir.path(), named), outside) << "nothing outside the named folder";
      EXPECT_EQ(listing("/"), root);
      std::vector<std::string> said;
      for (const auto& m : e.messages.messages) said.push_back(m.title + ": " + m.text);
      if (!refusal.empty()) {
        EXPECT_EQ(said, std::vector<std::string>{"Arcex Error: " + refusal});
        EXPECT_FALSE(fs::exists(named));
        EXPECT_EQ(script->isVisible(), ending == Ending::Ok) << "a refusal leaves the window open for correction";
        continue;
      }
      std::vector<std::string> members = e.sampleMembers();
      if (ending != Ending::Ok) {
        members = {e.window->oListView()->row(0).text};  // the one written when the window closed
        EXPECT_TRUE(closedAtOnce);
      }
      EXPECT_FALSE(script->isVisible());
      EXPECT_EQ(said, std::vector<std::string>{"Arcex Script: " + std::to_string(members.size()) + " member(s) extracted into " +
                                               named.string() + "/."});
      members.push_back("_arcex_.bat");
      std::sort(members.begin(), members.end());
      EXPECT_EQ(listing(named), members);
    }
}

// A run goes on after the explorer is closed, as the script's own process
// would: the application ends when the last member is unpacked and told.
TEST_F(ScriptWindow, ClosingTheExplorerDuringARunLetsTheRunEnd) {
  testsupport::writeText(dir / "slowzip", "#!/bin/sh\nsleep 0.2\nexec \"" + (dir / "zipex").string() + "\" \"$@\"\n");
  fs::permissions(dir / "slowzip", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  window->settings().pkzipPath = qpath(dir / "slowzip");
  openSample();
  auto script = window->makeScriptWindow();
  script->show();
  QSignalSpy done(&window->scriptRunner(), &ScriptRunner::finished);
  QTest::mouseClick(script->cmdValidate(1), Qt::LeftButton);
  ASSERT_TRUE(window->scriptRunner().isRunning());

  bool gaveUp = false;
  QTimer::singleShot(60000, qApp, [&] {
    gaveUp = true;
    QApplication::quit();
  });
  QTimer::singleShot(0, window.get(), [&] { window->close(); });
  QApplication::exec();  // ends when the application would quit
  EXPECT_FALSE(gaveUp);
  EXPECT_FALSE(window->isVisible());
  ASSERT_EQ(done.count(), 1) << "the application quit before the run ended";
  expectMembers(sampleMembers());
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].text, report(8));
}

// Member names are the archive's bytes: Latin-1 names, stored or imploded,
// reach the destination as they are, and no wrapper or stand-in name stays.
TEST_F(ScriptWindow, Latin1MemberNamesKeepTheirBytes) {
  const std::string storedName = "caf\xE9.txt", packedName = "r\xE9sum\xE9.txt";
  const std::vector<std::uint8_t> storedBytes{'c', 'a', 'f', 0xE9, '\n'};
  std::vector<std::uint8_t> text;
  while (text.size() < 4000) text.insert(text.end(), packedName.begin(), packedName.end());
  archive::PakMember packed{packedName, archive::implode(text, 1024), static_cast<std::uint32_t>(text.size())};
  ASSERT_LT(packed.data.size(), text.size());
  testsupport::writeFile(dir / "game/latin.pak", archive::buildPak({archive::storedMember(storedName, storedBytes), packed}));
  ASSERT_NO_FATAL_FAILURE(openArchive("latin.pak", 2));

  auto script = window->makeScriptWindow();
  script->show();
  EXPECT_EQ(runScript(*script), report(2));
  EXPECT_EQ(script->skippedCount(), 0);
  EXPECT_EQ(listing(dir / "out"), expected({storedName, packedName}));
  EXPECT_EQ(testsupport::readFile(dir / "out" / storedName), storedBytes);
  EXPECT_EQ(testsupport::readFile(dir / "out" / packedName), text);
  const std::string bat = testsupport::readText(dir / "out/_arcex_.bat");
  EXPECT_NE(bat.find(" -Extract \"" + packedName + ".zip\"\r\nDel \"" + packedName + ".zip\"\r\n"), std::string::npos) << bat;
}

// The archive's own name is bytes too: one named in Latin-1 is read by its
// name as the file list holds it, and all its members come out.
TEST_F(ScriptWindow, AnArchiveNamedInLatin1IsExtracted) {
  fs::copy_file(dir / "game/sample.pak", dir / "game/s\xE2mple.pak");
  ASSERT_NO_FATAL_FAILURE(openArchive("s\\xE2mple.pak"));
  auto script = window->makeScriptWindow();
  script->show();
  EXPECT_EQ(script->tPak()->text(), qpath(dir / "game") + "/s\\xE2mple.pak") << "shown with its odd byte escaped";
  EXPECT_EQ(runScript(*script), report(8));
  expectMembers(sampleMembers());
}

}  // namespace
}  // namespace zen::explorer
