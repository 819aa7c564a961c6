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
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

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

// The explorer on a folder holding the sample archive, with zipex as the archiver.
class ScriptWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "game");
    fs::create_directories(dir / "out");
    fs::copy_file(testsupport::fixture("game/sample.pak"), dir / "game/sample.pak");
    frmMain::Options options;
    options.programFolder = qpath(dir.path());
    options.startFolder = qpath(dir / "game");
    options.fileDialog = &dialog;
    options.messages = &messages;
    window = std::make_unique<frmMain>(options);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->settings().pkzipPath = qpath(testsupport::program("zipex"));
    window->settings().shortcutPath = qpath(dir / "out");
  }
  void openSample() {
    FileList* list = window->oFile();
    const auto found = list->findItems("sample.pak", Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty());
    const QPoint at = list->visualItemRect(found.first()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(window->oListView()->count(), 8);
  }
  // Presses "&Ok" and waits for the runner to finish the script.
  void runScript(frmScript& script) {
    QSignalSpy done(&window->scriptRunner(), &ScriptRunner::finished);
    QTest::mouseClick(script.cmdValidate(1), Qt::LeftButton);
    EXPECT_FALSE(script.isVisible());
    ASSERT_TRUE(done.count() == 1 || done.wait(20000));
    EXPECT_EQ(done.at(0).at(0).toString(), "");
  }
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

  testsupport::TempDir dir;
  testsupport::ScriptedFileDialog dialog;
  testsupport::ScriptedMessageBoxes messages;
  std::unique_ptr<frmMain> window;
};

TEST_F(ScriptWindow, AllFilesEndToEnd) {
  openSample();
  auto script = window->makeScriptWindow();
  script->show();
  EXPECT_TRUE(script->memberMode());
  EXPECT_EQ(script->lPath(2)->text(), "Destination:");
  EXPECT_TRUE(script->OptSel(0)->isChecked()) << "nothing selected: All Files";
  EXPECT_EQ(script->cbPath()->currentText(), qpath(dir / "out") + "/");
  runScript(*script);
  EXPECT_TRUE(messages.messages.empty());
  expectMembers(listing(testsupport::fixture("game/sample.pak.d")));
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
    runScript(*script);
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
  runScript(*script);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].title, "Arcex");
  EXPECT_EQ(messages.messages[0].text.rfind("1 member(s) could not be extracted; the first was rose.plt: ", 0), 0u)
      << messages.messages[0].text;
  EXPECT_TRUE(fs::is_directory(dir / "out/rose.plt.zip")) << "the folder in the way stays";
  EXPECT_FALSE(fs::exists(dir / "out/rose.plt"));
  std::vector<std::string> others = listing(testsupport::fixture("game/sample.pak.d"));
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

}  // namespace
}  // namespace zen::explorer
