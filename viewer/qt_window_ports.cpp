#include "viewer/qt_window_ports.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace zen::viewer {

QString fromLatin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }
std::string toLatin1(const QString& text) { return text.toLatin1().toStdString(); }
QString fromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string toPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QStringList QtFileDialog::nameFilters(const std::string& filter) {
  const QStringList parts = fromLatin1(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& p : patterns) p = p.trimmed();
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
  if (settings.filterIndex >= 1 && settings.filterIndex <= filters.size()) dialog.selectNameFilter(filters[settings.filterIndex - 1]);
  if (!settings.folder.empty()) dialog.setDirectory(fromPath(settings.folder));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  const bool mustExist = !save && (settings.flags & core::dialog_flag::kFileMustExist);
  dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!(settings.flags & core::dialog_flag::kOverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!settings.defaultExtension.empty()) dialog.setDefaultSuffix(fromLatin1(settings.defaultExtension));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  settings.fileName = toPath(dialog.selectedFiles().first());
  // Filters may share their patterns (three forms of "*.x"): the chosen one
  // is told apart by its whole text.
  settings.filterIndex = std::max<int>(1, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
  return true;
}

bool QtMessageBoxes::askYesNo(const std::string& text, const std::string& title) {
  return QMessageBox::question(m_owner, fromLatin1(title), fromLatin1(text), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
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

bool QtFolderDialog::choose(const std::string& title, std::string& folder) {
  const QString chosen = QFileDialog::getExistingDirectory(m_owner, fromLatin1(title), fromPath(folder), QFileDialog::ShowDirsOnly);
  if (chosen.isEmpty()) return false;
  folder = toPath(chosen);
  return true;
}

void QtAboutBox::show(const std::string& title, const std::string& version) {
  QDialog box(m_owner);
  box.setObjectName("frmAbout");
  box.setWindowTitle("About " + fromLatin1(title));
  auto* layout = new QVBoxLayout(&box);
  auto* name = new QLabel("<b>" + fromLatin1(title).toHtmlEscaped() + "</b>", &box);
  name->setAccessibleName("Title");
  auto* line = new QLabel(fromLatin1(version), &box);
  line->setAccessibleName("Version");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  layout->addWidget(name);
  layout->addWidget(line);
  layout->addWidget(buttons);
  box.exec();
}

void QtProgress::beginLoad() {
  m_steps = std::max(1, m_bar.width());
  m_maximum = m_bar.maximum();
  m_shownStep = -1;
  m_stop = false;
}

void QtProgress::setMaximum(int maximum) {
  m_maximum = maximum;
  m_shownStep = -1;
  post(maximum, -1);
}

void QtProgress::setValue(int value) {
  const long step = m_maximum > 0 ? static_cast<long>(static_cast<long long>(value) * m_steps / m_maximum) : 0;
  if (step == m_shownStep) return;
  m_shownStep = step;
  post(-1, value);
}

int QtProgress::startProcess(const std::function<int()>& start) {
  if (QThread::currentThread() == m_bar.thread()) return start();
  // The request is shared: the bar's thread may come to it after this thread
  // gave up (the load was stopped), and then does nothing.
  struct Request {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false, abandoned = false;
    int result = -1, error = 0;
  };
  auto request = std::make_shared<Request>();
  QMetaObject::invokeMethod(
      &m_bar,
      [request, start] {
        std::lock_guard lock(request->mutex);
        if (request->abandoned) return;
        request->result = start();
        request->error = errno;
        request->finished = true;
        request->done.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(request->mutex);
  while (!request->finished) {
    if (m_stop) {
      request->abandoned = true;
      errno = ECANCELED;
      return -1;
    }
    request->done.wait_for(lock, std::chrono::milliseconds(20));
  }
  errno = request->error;
  return request->result;
}

// A maximum or a value (-1: unchanged) for the bar, on its own thread; what
// is still on its way when the bar goes is dropped with it.
void QtProgress::post(int maximum, int value) {
  QProgressBar* bar = &m_bar;
  QMetaObject::invokeMethod(
      bar,
      [bar, maximum, value] {
        if (maximum >= 0) bar->setMaximum(maximum);
        if (value >= 0) bar->setValue(value);
      },
      Qt::QueuedConnection);
}

}  // namespace zen::viewer
