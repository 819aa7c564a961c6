#pragma once
// The explorer's three file system lists: drives (`oDrive`, the mounted
// volumes), folders (`oDir`, the current folder's ancestors and children)
// and files (`oFile`, one folder's files). A path that cannot be shown (gone,
// unreadable) is refused and leaves a list as it was.
//
// The folder and file lists hold paths and names as the file system's own
// bytes (the "native" forms, std::string): a name that is no UTF-8, such as
// a Latin-1 name from the game's era, is listed, shown with its odd bytes as
// "\xNN", and opened by its bytes. The QString forms are for paths that are
// text (settings, the program's folder) and for showing.

#include <QComboBox>
#include <QListWidget>
#include <string>
#include <vector>

namespace zen::explorer {

// A folder path in one spelling: absolute, no "." or "..", no doubled or
// trailing separators (the root stays "/").
std::string cleanFolder(const std::string& path);
// True when the folder exists and its entries can be listed.
bool isListableFolder(const std::string& path);

enum class EntryKind { Files, Folders };
// The names of a folder's entries of one kind, sorted as the lists show
// them: regular files (and links to them), or folders that can be read.
// Hidden entries (a leading ".") are left out; an unreadable folder has none.
std::vector<std::string> folderEntries(const std::string& folder, EntryKind kind);

class DriveList final : public QComboBox {
  Q_OBJECT
 public:
  explicit DriveList(QWidget* parent = nullptr);
  // Fills the list: the root folder first, then every other mounted volume.
  void setDrives(QStringList roots);
  QString drive() const { return currentData().toString(); }
  // Selects `root` (a drive change); false when it is not in the list.
  bool selectDrive(const QString& root);

 signals:
  // The user or the program picked a drive.
  void driveChanged(const QString& root);
};

class FolderList final : public QListWidget {
  Q_OBJECT
 public:
  // Each entry keeps the folder it opens, as bytes (a QByteArray), here.
  static constexpr int kPathRole = Qt::UserRole;

  explicit FolderList(QWidget* parent = nullptr);
  // Moves to `path` (".." resolved); false, with nothing changed, when the
  // folder cannot be listed.
  bool setNativePath(const std::string& path);
  bool setPath(const QString& path);
  const std::string& nativePath() const { return m_path; }
  // The path as Qt names it (odd bytes become U+FFFD): for showing.
  QString path() const;
  // The width that shows every name whole at the list's height (its vertical
  // scroll bar counted when the rows need it).
  int widthForNames() const;

 signals:
  void pathChanged(const QString& path);

 protected:
  // Enter opens the highlighted folder, as a double-click does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void openItem(const QListWidgetItem* item);
  std::string m_path;
};

class FileList final : public QListWidget {
  Q_OBJECT
 public:
  // Each entry keeps its file's name, as bytes (a QByteArray), here; its
  // text is the name's printable form.
  static constexpr int kNameRole = Qt::UserRole;

  explicit FileList(QWidget* parent = nullptr);
  // Lists the files of `folder`; false, with nothing changed, when it cannot be listed.
  bool setFolder(const std::string& folder);
  const std::string& nativeFolder() const { return m_folder; }
  QString folder() const;  // as Qt names it: for showing
  // Lists the folder again, keeping the current file when it is still there.
  void refresh();
  // The current file's name as bytes; empty when there is none.
  std::string nativeFileName() const;
  // The current file's name as the list shows it.
  QString fileName() const;
  // Makes the file of that name current without a selection event; false when absent.
  bool setCurrentNativeFile(const std::string& name);
  bool setCurrentFile(const QString& name);

 signals:
  // A click, or the keyboard moving to another file.
  void fileClicked();
  void fileDoubleClicked();
  // A key typed in the list, as its character code (13 for Enter).
  void keyTyped(int code);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::string m_folder;
  bool m_inPress = false;
};

}  // namespace zen::explorer
