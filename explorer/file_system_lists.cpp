#include "explorer/file_system_lists.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStorageInfo>
#include <QStyle>

namespace zen::explorer {

QString cleanFolder(const QString& path) {
  return QDir::cleanPath(QDir(path).absolutePath());
}

bool isListableFolder(const QString& path) {
  const QFileInfo info(path);
  return info.isDir() && info.isReadable() && info.isExecutable();
}

// ---- drives

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
  setAccessibleName("Drives");
  QStringList roots;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
    if (volume.isValid() && volume.isReady()) roots << volume.rootPath();
  setDrives(roots);
  connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) emit driveChanged(itemData(index).toString());
  });
}

void DriveList::setDrives(QStringList roots) {
  const QSignalBlocker block(this);
  clear();
  roots.removeAll("/");
  roots.removeDuplicates();
  roots.sort();
  roots.prepend("/");
  for (const QString& root : roots) addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), root, root);
}

bool DriveList::selectDrive(const QString& root) {
  const int index = findData(root);
  if (index < 0) return false;
  if (index == currentIndex()) emit driveChanged(root);  // choosing it again is still a drive change
  setCurrentIndex(index);
  return true;
}

// ---- folders

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
  setAccessibleName("Folders");
  connect(this, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { setPath(item->data(Qt::UserRole).toString()); });
}

bool FolderList::setPath(const QString& requested) {
  if (requested.isEmpty()) return false;
  const QString path = cleanFolder(requested);
  if (!isListableFolder(path)) return false;
  const QStringList children =
      QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name | QDir::IgnoreCase);
  m_path = path;
  clear();
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon), closed = style()->standardIcon(QStyle::SP_DirIcon);
  // The ancestors, each indented one step further, then the children.
  QStringList parts = path.split('/', Qt::SkipEmptyParts);
  QString at = "/";
  auto add = [&](const QString& text, const QString& target, int depth, const QIcon& icon) {
    auto* item = new QListWidgetItem(icon, QString(depth * 2, ' ') + text, this);
    item->setData(Qt::UserRole, target);
    item->setData(Qt::AccessibleTextRole, text);
    return item;
  };
  QListWidgetItem* current = add("/", "/", 0, open);
  for (int i = 0; i < parts.size(); ++i) {
    at = at == "/" ? "/" + parts[i] : at + "/" + parts[i];
    current = add(parts[i], at, i + 1, open);
  }
  for (const QString& child : children) add(child, (path == "/" ? "/" : path + "/") + child, parts.size() + 1, closed);
  setCurrentItem(current);
  emit pathChanged(m_path);
  return true;
}

void FolderList::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
    setPath(currentItem()->data(Qt::UserRole).toString());
    return;
  }
  QListWidget::keyPressEvent(event);
}

// ---- files

FileList::FileList(QWidget* parent) : QListWidget(parent) {
  setAccessibleName("Files");
  setSelectionMode(QAbstractItemView::SingleSelection);
  // The keyboard moving to another file selects it, as a click does; a click
  // is reported once, when the button goes up.
  connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0 && !m_inPress) emit fileClicked();
  });
  connect(this, &QListWidget::itemClicked, this, [this] { emit fileClicked(); });
  connect(this, &QListWidget::itemDoubleClicked, this, [this] { emit fileDoubleClicked(); });
}

bool FileList::setFolder(const QString& requested) {
  if (requested.isEmpty()) return false;
  const QString folder = cleanFolder(requested);
  if (!isListableFolder(folder)) return false;
  m_folder = folder;
  const QSignalBlocker block(this);
  clear();
  addItems(QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
  return true;
}

void FileList::refresh() {
  const QString name = fileName();
  setFolder(m_folder);
  if (!name.isEmpty()) setCurrentFile(name);
}

QString FileList::fileName() const { return currentItem() ? currentItem()->text() : QString(); }

bool FileList::setCurrentFile(const QString& name) {
  const QList<QListWidgetItem*> found = findItems(name, Qt::MatchExactly);
  if (found.isEmpty()) return false;
  const QSignalBlocker block(this);
  setCurrentItem(found.first());
  return true;
}

void FileList::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  int code = text.isEmpty() ? 0 : text.at(0).unicode();
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) code = 13;
  if (code) emit keyTyped(code);
  if (code == 13) return;  // Enter activates the file instead
  QListWidget::keyPressEvent(event);
}

void FileList::mousePressEvent(QMouseEvent* event) {
  m_inPress = true;
  QListWidget::mousePressEvent(event);
  m_inPress = false;
}

}  // namespace zen::explorer
