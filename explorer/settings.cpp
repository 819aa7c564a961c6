#include "explorer/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <filesystem>

#include "core/output_file.h"

namespace zen::explorer {

namespace {

QSettings userSettings() { return QSettings(QSettings::UserScope, "Tessary", "ZentharRipper"); }

// The program `name` beside ZentharRipper (as built, or installed in one
// bin folder), else the one the PATH finds, or empty when there is none.
QString programBeside(const QString& programFolder, const char* name) {
  if (!programFolder.isEmpty()) {
    const QFileInfo program(QDir(programFolder).filePath(name));
    if (program.isFile() && program.isExecutable()) return program.absoluteFilePath();
  }
  return QStandardPaths::findExecutable(name);
}

}  // namespace

QString SettingsStore::read(const QString& name) const {
  const QVariant v = userSettings().value(name);
  return v.canConvert<QString>() ? v.toString() : QString();
}

void SettingsStore::write(const QString& name, const QString& value) {
  QSettings s = userSettings();
  s.setValue(name, value);
  s.sync();
}

bool SettingsStore::exists() const { return QFileInfo::exists(userSettings().fileName()); }

void SettingsStore::create() {
  const std::filesystem::path file = userSettings().fileName().toStdString();
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  core::writeWholeFile(file, {});  // a failure leaves the key missing, quietly
}

bool isWin9xFamily() {
  // The Windows 95/98/Me platform does not exist where this program runs.
  return false;
}

ProgramSettings loadSettings(SettingsStore& store, const QString& programFolder) {
  ProgramSettings s;
  s.gameFolder = QSettings(QSettings::SystemScope, "Zenthar", "Directory").value("Directory").toString();
  if (!store.exists()) store.create();
  s.pkzipPath = store.read("PkzipPath");
  s.arcexPath = store.read("ArcexPath");
  s.shortcutPath = store.read("ShortCutPath");
  s.editorPath = store.read("EditorPath");
  // First use: the archiver and arcex built with this program serve. A path
  // that is set is kept even when its program is gone ("Missing Utility").
  if (s.pkzipPath.trimmed().isEmpty()) s.pkzipPath = programBeside(programFolder, "zipex");
  if (s.arcexPath.trimmed().isEmpty()) s.arcexPath = programBeside(programFolder, "arcex");
  s.win9x = store.read("Win9x") == "True";
  s.win9x = isWin9xFamily();  // the system's answer replaces the stored one
  return s;
}

}  // namespace zen::explorer
