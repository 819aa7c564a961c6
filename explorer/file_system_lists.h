#pragma once
// The explorer's three file system lists: drives (`oDrive`, the mounted
// volumes), folders (`oDir`, the current folder's ancestors and children)
// and files (`oFile`, one folder's files). A path that cannot be shown (gone,
// unreadable) is refused and leaves a list as it was.

#include <QComboBox>
#include <QListWidget>

namespace zen::explorer {

// A folder path in one spelling: absolute, no "." or "..", no doubled or
// trailing separators (the root stays "/").
QString cleanFolder(const QString& path);
// True when the folder exists and its entries can be listed.
bool isListableFolder(const QString& path);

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
  explicit FolderList(QWidget* parent = nullptr);
  // Moves to `path` (".." resolved); false, with nothing changed, when the
  // folder cannot be listed.
  bool setPath(const QString& path);
  const QString& path() const { return m_path; }

 signals:
  void pathChanged(const QString& path);

 protected:
  // Enter opens the highlighted folder, as a double-click does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString m_path;
};

class FileList final : public QListWidget {
  Q_OBJECT
 public:
  explicit FileList(QWidget* parent = nullptr);
  // Lists the files of `folder`; false, with nothing changed, when it cannot be listed.
  bool setFolder(const QString& folder);
  const QString& folder() const { return m_folder; }
  // Lists the folder again, keeping the current file when it is still there.
  void refresh();
  QString fileName() const;
  // Makes `name` the current file without a selection event; false when absent.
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
  QString m_folder;
  bool m_inPress = false;
};

}  // namespace zen::explorer
