#pragma once
// Opening files and folders given from outside the window: on the command
// line (a file manager's "open with") or dropped on it.

#include <functional>
#include <string>
#include <vector>

namespace zen::explorer {

class frmMain;

// Opens `path` (its bytes) in `window`: a folder is listed; a file's folder is
// listed with the file selected and shown (a PAK archive lists its members).
// False, with the window as it was, for a path that is neither.
bool openPath(frmMain& window, const std::string& path);

// Opens the first of `paths` in `window` and each further one in a window of
// its own, made by `newWindow`: the file list shows one file at a time.
void openPaths(frmMain& window, const std::vector<std::string>& paths, const std::function<frmMain&()>& newWindow);

}  // namespace zen::explorer
