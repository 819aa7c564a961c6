/*
 * Opens outside paths in the main window: a folder is listed, a file gets its folder listed and is
 * marked and loaded, and from a drop only the first path goes here.
 */
#include "viewer/open_models.h"

#include <filesystem>
#include <system_error>

#include "viewer/frm_main.h"

namespace zen::viewer {

namespace fs = std::filesystem;

bool openModel(frmMain& window, const std::string& path) {
  std::error_code error;
  const fs::path given = fs::absolute(path, error);
  if (error) return false;
  if (fs::is_directory(given, error)) return window.setNativeFolder(given.native());
  // The checks run in order, so a running load or a folder that cannot be listed returns before
  // any file is marked.
  if (!fs::is_regular_file(given, error) || window.loading() || !window.setNativeFolder(given.parent_path().native()))
    return false;
  window.markFile(given.filename().native());
  window.InitScene(given.native());
  return true;
}

void openDropped(frmMain& window, const std::vector<std::string>& paths,
                 const std::function<void(const std::string& path)>& openElsewhere) {
  for (std::size_t i = 0; i < paths.size(); ++i) i == 0 ? void(openModel(window, paths[i])) : openElsewhere(paths[i]);
}

}  // namespace zen::viewer
