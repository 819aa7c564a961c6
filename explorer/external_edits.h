#pragma once
// Members edited in other programs: each is written out as the file export
// makes of it (a picture as PNG, a model as glTF, a sound effect as WAV, a
// palette as a GIMP palette; anything else decoded as it is) into a private
// temporary folder, and watched. When the program saves the file, saved()
// tells which member of which archive it came from; the window offers to
// put it back. Editors that save by writing a new file and renaming it over
// the old are followed too.

#include <QFileSystemWatcher>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <set>
#include <string>

#include "explorer/member_files.h"

namespace zen::explorer {

class ExternalEdits final : public QObject {
  Q_OBJECT
 public:
  explicit ExternalEdits(QObject* parent = nullptr);

  // Writes `member` of the archive at `archivePath` out for editing and
  // watches it: the path of the file to open, or "" with the reason in
  // `problem`.
  std::string start(const std::string& archivePath, const MemberSource& member, std::string& problem);
  // The files written so far, for tests.
  std::size_t watched() const { return m_files.size(); }

 signals:
  // A watched file was saved since it was written or last told.
  void saved(const std::string& file, const std::string& archivePath, const std::string& memberName);

 private:
  struct Watched {
    std::string archivePath;
    std::string memberName;
    std::string stamp;  // size and modification time when last seen
    int absent = 0;     // checks that found no file (a save by renaming, half done)
  };
  void changed(const QString& path);
  void check();

  QTemporaryDir m_folder;
  QFileSystemWatcher m_watcher;
  QTimer m_settle;  // a save is told once its writes have settled
  std::map<std::string, Watched> m_files;
  std::set<std::string> m_pending;
  int m_count = 0;
};

}  // namespace zen::explorer
