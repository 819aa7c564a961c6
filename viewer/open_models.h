#pragma once
// Models and folders given to the viewer from outside: on the command line
// (a file manager's "open with", the explorer's Open in Gyrolume) or dropped
// on its window. Paths are the file system's own bytes throughout, so a
// name that is no UTF-8 opens as any other.

#include <functional>
#include <string>
#include <vector>

namespace zen::viewer {

class frmMain;

// Opens `path` in `window` as the command line opens a model: a file's folder
// is listed with the file chosen and loaded; a folder is listed. False,
// with the window as it was, for a path that is neither, or while a load runs.
bool openModel(frmMain& window, const std::string& path);

// Opens the first of `paths` in `window` and hands each further one to
// `openElsewhere`, for a window of its own: the scene holds one model.
void openDropped(frmMain& window, const std::vector<std::string>& paths,
                 const std::function<void(const std::string& path)>& openElsewhere);

}  // namespace zen::viewer
