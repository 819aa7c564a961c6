#include "qtports/qt_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <utility>

#include "qtports/folder_stand_in.h"
#include "qtports/qt_text.h"

namespace zen::qtports {

QStringList QtFileDialog::nameFilters(const std::string& filter) {
  const QStringList parts = fromLatin1(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      if (p == "*.*") p = "*";  // every file, with or without a dot in its name
    }
    QString description = parts[i];
    // A description that already ends in its patterns keeps just them.
    const qsizetype open = description.lastIndexOf('(');
    if (open >= 0 && description.endsWith(')')) description.truncate(open);
    filters << description.trimmed() + " (" + patterns.join(' ') + ")";
  }
  if (filters.isEmpty()) filters << "All Files (*)";
  return filters;
}

namespace {

// A path of bytes split at its last separator: the folder ("" when there is
// none) and the name.
std::pair<std::string, std::string> splitName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

QString QtFileDialog::shownPath(const std::string& path) {
  const QString text = fromPath(path);
  return toPath(text) == path ? text : displayPath(path);
}

std::string QtFileDialog::chosenPath(const QString& chosen, const QString& shownFolder, const std::string& folder,
                                     const std::string& proposedName) {
  const QFileInfo info(chosen);
  const QString chosenFolder = QDir::cleanPath(info.absolutePath());
  std::string inFolder = toPath(chosenFolder);
  if (!folder.empty() && !shownFolder.isEmpty()) {
    // In the folder given, or in a folder below it.
    const QString given = QDir::cleanPath(QDir(shownFolder).absolutePath());
    const QString below = given.endsWith('/') ? given : given + '/';
    if (chosenFolder == given) inFolder = folder;
    else if (chosenFolder.startsWith(below)) inFolder = folder + "/" + toPath(chosenFolder.mid(below.size()));
  }
  const std::string name = info.fileName() == shownPath(proposedName) ? proposedName : toPath(info.fileName());
  return inFolder.ends_with('/') ? inFolder + name : inFolder + "/" + name;
}

bool QtFileDialog::show(bool save) {
  QFileDialog dialog(m_owner, fromLatin1(settings.title));
  const QStringList filters = nameFilters(settings.filter);
  dialog.setNameFilters(filters);
  if (settings.filterIndex >= 1 && settings.filterIndex <= filters.size())
    dialog.selectNameFilter(filters[settings.filterIndex - 1]);
  // The dialog starts in the proposal's own folder when it names one, else
  // in the folder of the settings.
  auto [folder, name] = splitName(settings.fileName);
  if (folder.empty()) folder = settings.folder;
  else if (folder.front() != '/' && !settings.folder.empty()) folder = settings.folder + "/" + folder;
  const FolderStandIn standIn(folder);
  if (!folder.empty()) dialog.setDirectory(standIn.path());
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  const bool mustExist = !save && (settings.flags & core::dialog_flag::kFileMustExist);
  dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!(settings.flags & core::dialog_flag::kOverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!settings.defaultExtension.empty()) dialog.setDefaultSuffix(fromLatin1(settings.defaultExtension));
  if (!name.empty()) dialog.selectFile(shownPath(name));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  settings.fileName = chosenPath(dialog.selectedFiles().first(), standIn.path(), folder, name);
  settings.folder = splitName(settings.fileName).first;  // the next dialog starts where this one ended
  // Filters may share their patterns (three forms of "*.x"): the chosen one
  // is told apart by its whole text.
  settings.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  if (settings.filterIndex < 1) settings.filterIndex = 1;
  return true;
}

bool QtMessageBoxes::askYesNo(const std::string& text, const std::string& title) {
  return QMessageBox::question(m_owner, fromLatin1(title), fromLatin1(text), QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

void QtMessageBoxes::show(const std::string& text, const std::string& title, core::MessageIcon icon) {
  QMessageBox box(m_owner);
  box.setWindowTitle(fromLatin1(title));
  box.setText(fromLatin1(text));
  switch (icon) {
    case core::MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case core::MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case core::MessageIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case core::MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

}  // namespace zen::qtports
