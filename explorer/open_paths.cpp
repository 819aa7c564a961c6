/*
 * Turns a path given from outside into window state: openPath makes it absolute, then either lists
 * a folder or lists a file's folder and selects and activates the file, while openPaths spreads
 * several paths over the given window and new ones.
 */
#include "explorer/open_paths.h"

#include <filesystem>

#include "explorer/file_system_lists.h"
#include "explorer/frm_main.h"

namespace zen::explorer {

bool openPath(frmMain& window, const std::string& path) {
  namespace fs = std::filesystem;
  // Every filesystem call takes `error`, so a failing call makes openPath return false instead of
  // throwing.
  std::error_code error;
  const fs::path given = fs::absolute(path, error);
  if (error) return false;
  if (fs::is_directory(given, error)) return window.oDir()->setNativePath(given.native());
  if (!fs::is_regular_file(given, error)) return false;
  if (!window.oDir()->setNativePath(given.parent_path().native())) return false;
  if (!window.oFile()->setCurrentNativeFile(given.filename().native())) return false;
  window.selectFile();
  window.activateFile();
  return true;
}

void openPaths(frmMain& window, const std::vector<std::string>& paths, const std::function<frmMain&()>& newWindow) {
  for (std::size_t i = 0; i < paths.size(); ++i) openPath(i == 0 ? window : newWindow(), paths[i]);
}

}  // namespace zen::explorer
