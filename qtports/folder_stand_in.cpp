/*
 * Makes a folder whose bytes Qt's path conversion would lose reachable under a name Qt can carry:
 * a symbolic link to it, inside a fresh temporary folder, named by the folder's printable form;
 * the destructor removes both.
 */
#include "qtports/folder_stand_in.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "qtports/qt_text.h"

namespace zen::qtports {

namespace fs = std::filesystem;

FolderStandIn::FolderStandIn(const std::string& folder) {
  m_path = fromPath(folder);
  if (toPath(m_path) == folder) return;  // Qt names it as it is
  m_path = displayPath(folder);
  std::error_code error;
  const fs::path target = fs::absolute(folder, error).lexically_normal();
  // A path that ends in a separator has an empty file name, so the name comes from its parent
  // instead.
  const fs::path name = target.has_filename() ? target.filename() : target.parent_path().filename();
  // mkdtemp rewrites the six Xs in place, so it needs this writable copy.
  std::string temporary = (fs::temp_directory_path(error) / "zen-folder-XXXXXX").native();
  // On any failure m_path stays the printable form set above.
  if (error || name.empty() || !::mkdtemp(temporary.data())) return;
  m_temporaryFolder = temporary;
  const std::string link = temporary + "/" + toPath(displayPath(name.native()));
  if (::symlink(target.c_str(), link.c_str()) != 0) return;
  m_link = link;
  m_path = fromPath(link);
}

// The link goes first: rmdir removes only an empty folder.
FolderStandIn::~FolderStandIn() {
  if (!m_link.empty()) ::unlink(m_link.c_str());
  if (!m_temporaryFolder.empty()) ::rmdir(m_temporaryFolder.c_str());
}

}  // namespace zen::qtports
