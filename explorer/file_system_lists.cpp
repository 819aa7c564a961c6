/*
 * Lists the file system for the window's three lists: drives from the mounted volumes, a folder
 * tree of the current folder's ancestors and readable subfolders, and the regular files of a
 * folder. Paths are kept as native byte strings and turned into text only for display, so each
 * item keeps the exact bytes of its path or name. The folder and file lists share cleanFolder,
 * isListableFolder and folderEntries, which skip names starting with '.' and sort by the displayed
 * text.
 */
#include "explorer/file_system_lists.h"

#include <unistd.h>

#include <QKeyEvent>
#include <QScrollBar>
#include <QStorageInfo>
#include <QStyle>
#include <algorithm>
#include <filesystem>

#include "qtports/qt_text.h"

namespace zen::explorer {

using qtports::displayPath;
using qtports::fromPath;
using qtports::toPath;

namespace fs = std::filesystem;

std::string cleanFolder(const std::string& path) {
  std::error_code error;
  // A relative path is made absolute against the working directory; if that fails, the path is
  // used as given. Trailing slashes are stripped but "/" stays, so "a/../b/" under "/home" becomes
  // "/home/b".
  fs::path absolute = fs::absolute(path, error);
  if (error) absolute = path;
  std::string clean = absolute.lexically_normal().native();
  while (clean.size() > 1 && clean.ends_with('/')) clean.pop_back();
  return clean;
}

bool isListableFolder(const std::string& path) {
  std::error_code error;
  // Both read and search permission are needed: read to list the names, search to reach the
  // entries inside.
  return fs::is_directory(path, error) && ::access(path.c_str(), R_OK | X_OK) == 0;
}

std::vector<std::string> folderEntries(const std::string& folder, EntryKind kind) {
  // Each name with the text it is shown as, which orders the list.
  std::vector<std::pair<QString, std::string>> entries;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().native();
    if (name.empty() || name.front() == '.') continue;
    std::error_code statError;
    // An entry whose status cannot be read, such as a dangling link, is neither a regular file nor
    // a directory, so it is left out.
    const fs::file_status status = it->status(statError);  // links followed
    const bool wanted = kind == EntryKind::Files
                            ? fs::is_regular_file(status)
                            : fs::is_directory(status) && ::access(it->path().c_str(), R_OK) == 0;
    if (wanted) entries.emplace_back(displayPath(name), std::move(name));
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    // Case-insensitive order by displayed text. Names that display alike are ordered by their raw
    // bytes, so the order is always the same.
    if (const int c = a.first.compare(b.first, Qt::CaseInsensitive); c != 0) return c < 0;
    return a.second < b.second;
  });
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (auto& entry : entries) names.push_back(std::move(entry.second));
  return names;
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
  // "/" is always present and first, whatever the volumes report; the rest are made unique and
  // sorted. The blocker keeps the rebuild from emitting driveChanged.
  roots.removeAll("/");
  roots.removeDuplicates();
  roots.sort();
  roots.prepend("/");
  for (const QString& root : roots) addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), root, root);
}

bool DriveList::selectDrive(const QString& root) {
  const int index = findData(root);
  if (index < 0) return false;
  // setCurrentIndex emits nothing when the index stays the same, so the signal is sent here to let
  // choosing the drive again still take effect.
  if (index == currentIndex()) emit driveChanged(root);  // choosing it again is still a drive change
  setCurrentIndex(index);
  return true;
}

// ---- folders

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
  setAccessibleName("Folders");
  // One icon size for open and closed folders (their icons come in
  // different sizes), so every row is as tall as the others.
  const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
  setIconSize({icon, icon});
  connect(this, &QListWidget::itemDoubleClicked, this, &FolderList::openItem);
}

void FolderList::openItem(const QListWidgetItem* item) {
  // The item's full native path is stored under kPathRole, so the indented display text is never
  // parsed back into a path.
  setNativePath(item->data(kPathRole).toByteArray().toStdString());
}

bool FolderList::setPath(const QString& path) { return setNativePath(toPath(path)); }

QString FolderList::path() const { return fromPath(m_path); }

bool FolderList::setNativePath(const std::string& requested) {
  if (requested.empty()) return false;
  const std::string path = cleanFolder(requested);
  // A folder that is missing or cannot be entered leaves both the list and m_path as they were.
  if (!isListableFolder(path)) return false;
  const std::vector<std::string> children = folderEntries(path, EntryKind::Folders);
  m_path = path;
  clear();
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon), closed = style()->standardIcon(QStyle::SP_DirIcon);
  auto add = [&](const std::string& name, const std::string& target, int depth, const QIcon& icon) {
    const QString text = displayPath(name);
    auto* item = new QListWidgetItem(icon, QString(depth * 2, ' ') + text, this);
    item->setData(kPathRole, QByteArray::fromStdString(target));
    item->setData(Qt::AccessibleTextRole, text);
    return item;
  };
  // The ancestors, each indented one step further, then the children.
  QListWidgetItem* current = add("/", "/", 0, open);
  std::string at;
  int depth = 0;
  // For "/home/a": "/" at depth 0, "home" at depth 1 for "/home", and "a" at depth 2 for "/home/a"
  // (the current row). Each child then goes at depth 3 under "/home/a/", and each depth indents
  // two spaces.
  for (const auto& part : fs::path(path).relative_path()) {
    at += "/" + part.native();
    current = add(part.native(), at, ++depth, open);
  }
  const std::string prefix = path == "/" ? "/" : path + "/";
  for (const std::string& child : children) add(child, prefix + child, depth + 1, closed);
  setCurrentItem(current);
  emit pathChanged(this->path());
  return true;
}

int FolderList::widthForNames() const {
  int widest = 0, height = 0;
  for (int row = 0; row < count(); ++row) {
    const QSize hint = sizeHintForIndex(model()->index(row, 0));
    widest = std::max(widest, hint.width());
    height += hint.height();
  }
  // The scroll bar's width is added only when the rows plus the frame would be taller than the
  // list is now.
  const int frame = 2 * frameWidth() + 2 * spacing();
  const bool barNeeded = height + frame > this->height();
  return widest + frame + (barNeeded ? verticalScrollBar()->sizeHint().width() : 0);
}

void FolderList::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
    openItem(currentItem());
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
    // m_inPress holds back the row change a press causes, so a click is reported once, through
    // itemClicked.
    if (row >= 0 && !m_inPress) emit fileClicked();
  });
  connect(this, &QListWidget::itemClicked, this, [this] { emit fileClicked(); });
  connect(this, &QListWidget::itemDoubleClicked, this, [this] { emit fileDoubleClicked(); });
}

bool FileList::setFolder(const std::string& requested) {
  if (requested.empty()) return false;
  const std::string folder = cleanFolder(requested);
  if (!isListableFolder(folder)) return false;
  m_folder = folder;
  // The blocker keeps clearing and refilling the list from reporting row changes as clicks.
  const QSignalBlocker block(this);
  clear();
  for (const std::string& name : folderEntries(folder, EntryKind::Files)) {
    auto* item = new QListWidgetItem(displayPath(name), this);
    item->setData(kNameRole, QByteArray::fromStdString(name));
  }
  return true;
}

QString FileList::folder() const { return fromPath(m_folder); }

void FileList::refresh() {
  const std::string name = nativeFileName();
  // Reloads the folder and reselects the file by its native name; a file that is gone is not
  // reselected.
  setFolder(m_folder);
  if (!name.empty()) setCurrentNativeFile(name);
}

std::string FileList::nativeFileName() const {
  return currentItem() ? currentItem()->data(kNameRole).toByteArray().toStdString() : std::string();
}

QString FileList::fileName() const { return currentItem() ? currentItem()->text() : QString(); }

bool FileList::setCurrentNativeFile(const std::string& name) {
  const QByteArray wanted = QByteArray::fromStdString(name);
  for (int row = 0; row < count(); ++row) {
    if (item(row)->data(kNameRole).toByteArray() != wanted) continue;
    // Signals are blocked so that selecting from code is not reported as the user choosing a file.
    const QSignalBlocker block(this);
    setCurrentRow(row);
    return true;
  }
  return false;
}

bool FileList::setCurrentFile(const QString& name) {
  const QList<QListWidgetItem*> found = findItems(name, Qt::MatchExactly);
  if (found.isEmpty()) return false;
  const QSignalBlocker block(this);
  setCurrentItem(found.first());
  return true;
}

void FileList::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  // The first character typed is reported as its code. Return and Enter both report 13 and are not
  // passed on to the list.
  int code = text.isEmpty() ? 0 : text.at(0).unicode();
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) code = 13;
  if (code) emit keyTyped(code);
  if (code == 13) return;  // Enter activates the file instead
  QListWidget::keyPressEvent(event);
}

void FileList::mousePressEvent(QMouseEvent* event) {
  // Set only while the base handler runs, which is where a press changes the current row.
  m_inPress = true;
  QListWidget::mousePressEvent(event);
  m_inPress = false;
}

}  // namespace zen::explorer
