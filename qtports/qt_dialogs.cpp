#include "qtports/qt_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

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

bool QtFileDialog::show(bool save) {
  QFileDialog dialog(m_owner, fromLatin1(settings.title));
  const QStringList filters = nameFilters(settings.filter);
  dialog.setNameFilters(filters);
  if (settings.filterIndex >= 1 && settings.filterIndex <= filters.size())
    dialog.selectNameFilter(filters[settings.filterIndex - 1]);
  if (!settings.folder.empty()) dialog.setDirectory(fromPath(settings.folder));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  const bool mustExist = !save && (settings.flags & core::dialog_flag::kFileMustExist);
  dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!(settings.flags & core::dialog_flag::kOverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!settings.defaultExtension.empty()) dialog.setDefaultSuffix(fromLatin1(settings.defaultExtension));
  if (!settings.fileName.empty()) dialog.selectFile(fromPath(settings.fileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  settings.fileName = toPath(dialog.selectedFiles().first());
  settings.folder = toPath(dialog.directory().absolutePath());  // the next dialog starts where this one ended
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
