/*
 * Tests how program settings are loaded and saved. loadSettings fills a ProgramSettings from a
 * SettingsStore, from the system's values, and from programs found beside the explorer or in the
 * PATH. The frmOpt window edits that struct and writes it back through the store when Ok is
 * pressed. Each test starts with cleared user and system settings. A WatchedStore records the
 * order of the writes, and scripted file-dialog and message fakes stand in for the user's answers.
 */
#include "explorer/frm_opt.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

#include "testsupport/port_fakes.h"
#include "testsupport/temp_dir.h"

namespace zen::explorer {
namespace {

// The real store, with every write noted in order.
class WatchedStore final : public SettingsStore {
 public:
  // Each name/value pair passed to write, oldest first; tests compare the whole vector, so both
  // the order and the count of writes matter.
  std::vector<std::pair<QString, QString>> writes;
  void write(const QString& name, const QString& value) override {
    writes.emplace_back(name, value);
    // Forwarded after recording, so the value also reaches the real settings that the fixture's
    // stored() reads back.
    SettingsStore::write(name, value);
  }
};

// The PATH set to one folder while it lives, and restored after.
class SearchPath {
 public:
  // m_had is needed because qgetenv gives an empty array both for an unset PATH and for an empty
  // one; the old value is captured in the initializers, before qputenv replaces it.
  explicit SearchPath(const std::filesystem::path& folder) : m_old(qgetenv("PATH")), m_had(qEnvironmentVariableIsSet("PATH")) {
    qputenv("PATH", QByteArray::fromStdString(folder.string()));
  }
  // A PATH that was unset is unset again rather than left empty.
  ~SearchPath() { m_had ? qputenv("PATH", m_old) : qunsetenv("PATH"); }

 private:
  QByteArray m_old;
  bool m_had;
};

class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both scopes are cleared so that no value from an earlier test or run reaches loadSettings.
    QSettings(QSettings::UserScope, "Tessary", "ZentharRipper").clear();
    QSettings(QSettings::SystemScope, "Zenthar", "Directory").clear();
  }
  // Gives an empty string for a name that was never written.
  QString stored(const char* name) { return QSettings(QSettings::UserScope, "Tessary", "ZentharRipper").value(name).toString(); }
  // Clearing first and then typing key by key makes the edit receive the text as a user's
  // keystrokes rather than as a value set in code.
  void type(QLineEdit* edit, const QString& text) {
    edit->clear();
    QTest::keyClicks(edit, text);
  }

  testsupport::TempDir dir;
  WatchedStore store;
  testsupport::ScriptedFileDialog dialog;
  testsupport::ScriptedMessageBoxes messages;
};

TEST_F(Options, AFirstStartCreatesTheKeyAndFollowsTheSystem) {
  QSettings(QSettings::SystemScope, "Zenthar", "Directory").setValue("Directory", "/games/zenthar");
  QSettings(QSettings::UserScope, "Tessary", "ZentharRipper").setValue("Win9x", "True");  // never takes effect
  // The temporary QSettings above syncs when it is destroyed at the end of its statement, so
  // removing the file now leaves no stored key, and the Win9x value goes with it.
  QFile::remove(QSettings(QSettings::UserScope, "Tessary", "ZentharRipper").fileName());
  EXPECT_FALSE(store.exists());
  ProgramSettings s = loadSettings(store);
  EXPECT_TRUE(store.exists());
  EXPECT_EQ(s.gameFolder, "/games/zenthar");
  EXPECT_TRUE(s.pkzipPath.isEmpty());
  EXPECT_TRUE(s.shortcutPath.isEmpty());
  EXPECT_FALSE(s.win9x);

  // The key exists now, so a stored Win9x value is read, yet the system's answer still overrules
  // it.
  QSettings(QSettings::UserScope, "Tessary", "ZentharRipper").setValue("Win9x", "True");
  QSettings(QSettings::UserScope, "Tessary", "ZentharRipper").setValue("PkzipPath", "/opt/pk/pkzip25.exe");
  s = loadSettings(store);
  EXPECT_FALSE(s.win9x);  // the system's answer replaces the stored one
  EXPECT_EQ(s.pkzipPath, "/opt/pk/pkzip25.exe");
}

// First use: empty paths name the zipex and arcex programs beside the
// explorer, which the Options window then shows; a path that is set stays,
// even when its program is gone.
TEST_F(Options, EmptyPathsNameTheProgramsBesideTheExplorer) {
  const QString folder = QString::fromStdString(dir.path().string());
  // PATH points at a folder that does not exist, so only the explorer's own folder can supply the
  // programs.
  const SearchPath none(dir / "empty");
  ProgramSettings s = loadSettings(store, folder);
  EXPECT_TRUE(s.pkzipPath.isEmpty()) << "no program beside";
  EXPECT_TRUE(s.arcexPath.isEmpty());

  for (const char* name : {"zipex", "arcex"}) {
    testsupport::writeText(dir / name, "#!/bin/sh\n");
    // owner_all gives the owner read, write and execute, so the scripts are runnable programs.
    std::filesystem::permissions(dir / name, std::filesystem::perms::owner_all);
  }
  s = loadSettings(store, folder);
  EXPECT_EQ(s.pkzipPath, folder + "/zipex");
  EXPECT_EQ(s.arcexPath, folder + "/arcex");
  frmOpt form(s, store, dialog, messages, nullptr);
  EXPECT_EQ(form.tPath()->text(), folder + "/zipex");
  EXPECT_EQ(form.tPak()->text(), folder + "/arcex");

  QSettings(QSettings::UserScope, "Tessary", "ZentharRipper").setValue("PkzipPath", "/gone/pkzip25.exe");
  // A value of spaces only counts as empty, so the default beside the explorer fills it, while the
  // missing /gone path is kept as it was set.
  QSettings(QSettings::UserScope, "Tessary", "ZentharRipper").setValue("ArcexPath", "  ");
  s = loadSettings(store, folder);
  EXPECT_EQ(s.pkzipPath, "/gone/pkzip25.exe");
  EXPECT_EQ(s.arcexPath, folder + "/arcex");
  // The defaults that loadSettings fills in stay in memory only; none of the three loads writes
  // anything.
  EXPECT_TRUE(store.writes.empty()) << "defaults are not stored until Options says so";
}

// Installed elsewhere than the explorer, zipex and arcex are found in the
// PATH; the ones beside the explorer come first.
TEST_F(Options, WithNoneBesideTheExplorerTheProgramsInThePathServe) {
  const std::filesystem::path bin = dir / "bin", beside = dir / "explorer";
  for (const auto& folder : {bin, beside}) {
    std::filesystem::create_directories(folder);
    for (const char* name : {"zipex", "arcex"}) {
      testsupport::writeText(folder / name, "#!/bin/sh\n");
      std::filesystem::permissions(folder / name, std::filesystem::perms::owner_all);
    }
  }
  const SearchPath path(bin);
  const QString qbin = QString::fromStdString(bin.string()), qbeside = QString::fromStdString(beside.string());
  // A folder that was never created holds no programs, so both paths come from the PATH folder
  // bin.
  ProgramSettings s = loadSettings(store, QString::fromStdString((dir / "elsewhere").string()));
  EXPECT_EQ(s.pkzipPath, qbin + "/zipex");
  EXPECT_EQ(s.arcexPath, qbin + "/arcex");
  // With copies both beside the explorer and in PATH, the ones beside the explorer are chosen.
  s = loadSettings(store, qbeside);
  EXPECT_EQ(s.pkzipPath, qbeside + "/zipex");
  EXPECT_EQ(s.arcexPath, qbeside + "/arcex");
}

TEST_F(Options, TheStoredValuesAreReadUnderTheirKeyNames) {
  // A settings file as another copy of the program (or the user) leaves it.
  const QString file = QSettings(QSettings::UserScope, "Tessary", "ZentharRipper").fileName();
  // Cleared settings may leave no folder for the file, so the folder is made before the raw write.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
  // The keys are spelled as loadSettings reads them, ShortCutPath with a capital C, under the
  // [General] section that QSettings uses for keys outside any group.
  testsupport::writeText(file.toStdString(),
                         "[General]\nPkzipPath=/opt/pk/pkzip25.exe\nArcexPath=/usr/bin/arcex\n"
                         "ShortCutPath=/srv/shortcuts/\nWin9x=True\n");
  const ProgramSettings s = loadSettings(store);
  EXPECT_EQ(s.pkzipPath, "/opt/pk/pkzip25.exe");
  EXPECT_EQ(s.arcexPath, "/usr/bin/arcex");
  EXPECT_EQ(s.shortcutPath, "/srv/shortcuts/");
  EXPECT_FALSE(s.win9x);  // the system's answer replaces the stored one
  EXPECT_TRUE(store.writes.empty());
}

TEST_F(Options, OkStoresTrimmedValuesInOrderAndAppendsTheSeparator) {
  // In order: an empty first field, the pkzip path, the arcex path, the shortcut folder, win9x,
  // and the editor path.
  ProgramSettings s{"", "old pk", "old arcex", "", false, ""};
  frmOpt form(s, store, dialog, messages, nullptr);
  EXPECT_EQ(form.tPath()->text(), "old pk");
  // With win9x false, the second radio button is the checked one.
  EXPECT_TRUE(form.optOS(1)->isChecked());
  type(form.tPath(), "  /opt/pkzip25.exe ");
  type(form.tPak(), " /usr/bin/arcex");
  const QString folder = QString::fromStdString(dir.path().string());
  type(form.tShortcut(), " " + folder + " ");
  type(form.tEditor(), " /usr/bin/picture-editor ");
  // The first radio button stands for win9x true, which is stored below as "True".
  QTest::mouseClick(form.optOS(0), Qt::LeftButton);
  QTest::mouseClick(form.cmdValidate(1), Qt::LeftButton);

  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(messages.messages.empty());
  // Each value is trimmed, and ShortCutPath gains a trailing separator; Ok writes ArcexPath before
  // PkzipPath.
  const std::vector<std::pair<QString, QString>> expected{{"ArcexPath", "/usr/bin/arcex"},
                                                         {"PkzipPath", "/opt/pkzip25.exe"},
                                                         {"ShortCutPath", folder + "/"},
                                                         {"Win9x", "True"},
                                                         {"EditorPath", "/usr/bin/picture-editor"}};
  EXPECT_EQ(store.writes, expected);
  EXPECT_EQ(stored("ShortCutPath"), folder + "/");
  EXPECT_EQ(form.tShortcut()->text(), folder + "/");
  EXPECT_EQ(s.pkzipPath, "/opt/pkzip25.exe");
  EXPECT_EQ(s.arcexPath, "/usr/bin/arcex");
  EXPECT_EQ(s.shortcutPath, folder + "/");
  EXPECT_EQ(s.editorPath, "/usr/bin/picture-editor");
  EXPECT_FALSE(s.win9x);  // the family in memory does not change
}

TEST_F(Options, OkWithAMissingShortcutFolderSavesNothing) {
  ProgramSettings s{"", "pk", "arcex", "/kept/", false, ""};
  frmOpt form(s, store, dialog, messages, nullptr);
  type(form.tPath(), "/new/pk");
  // Given without a trailing separator; the message shows the folder with the separator appended.
  type(form.tShortcut(), "/no/such/folder");
  QTest::mouseClick(form.cmdValidate(1), Qt::LeftButton);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].text, "/no/such/folder/ doesn't exist!");
  EXPECT_EQ(messages.messages[0].title, "Custom Shortcut Error");
  EXPECT_EQ(messages.messages[0].icon, core::MessageIcon::Critical);
  // The refusal comes before any write, so the pkzip path changed at the same time is not stored
  // either.
  EXPECT_TRUE(store.writes.empty());
  EXPECT_EQ(form.result(), 0);  // still open
  EXPECT_EQ(s.pkzipPath, "pk");
  EXPECT_EQ(s.shortcutPath, "/kept/");
}

TEST_F(Options, AnEmptiedShortcutKeepsAndResavesTheFolderInMemory) {
  ProgramSettings s{"", "", "", "/kept/", false, ""};
  frmOpt form(s, store, dialog, messages, nullptr);
  // With the box emptied, the folder held in memory is stored again rather than cleared.
  form.tShortcut()->clear();
  QTest::mouseClick(form.cmdValidate(1), Qt::LeftButton);
  EXPECT_EQ(stored("ShortCutPath"), "/kept/");
  // Win9x is written as "False" from s.win9x, although nothing in this test changed it.
  EXPECT_EQ(stored("Win9x"), "False");
  EXPECT_EQ(s.shortcutPath, "/kept/");
}

TEST_F(Options, BrowseTakesTheChosenFileAndCancelChangesNothing) {
  ProgramSettings s{"", "pk", "arcex", "", false, ""};
  dialog.settings.title = "left by the last use";
  // The answers are queued: the first dialog shown takes this path, and the second is cancelled.
  dialog.choose("/opt/pk/pkzip25.exe");
  dialog.cancel();
  frmOpt form(s, store, dialog, messages, nullptr);
  QTest::mouseClick(form.cmdPath(), Qt::LeftButton);
  // The second dialog, opened from Command1, is cancelled, so tPak keeps "arcex".
  QTest::mouseClick(form.Command1(), Qt::LeftButton);
  EXPECT_EQ(form.tPath()->text(), "/opt/pk/pkzip25.exe");
  EXPECT_EQ(form.tPak()->text(), "arcex");
  ASSERT_EQ(dialog.shown.size(), 2u);
  EXPECT_EQ(dialog.shown[0].title, "left by the last use");  // the browse buttons set nothing
  // Escape rejects the window, so nothing typed or browsed reaches the store or s.
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_TRUE(store.writes.empty());
  EXPECT_EQ(s.pkzipPath, "pk");
}

}  // namespace
}  // namespace zen::explorer
