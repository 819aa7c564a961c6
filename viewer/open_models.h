#pragma once
// Models and folders dropped on the viewer's window.

#include <string>
#include <vector>

namespace zen::viewer {

class frmMain;

// Opens what was dropped, as the command line opens a model: a file's folder
// is listed with the file selected and loaded; a folder is listed. The scene
// holds one model, so of several the first that opens is taken. False when
// none did.
bool openDropped(frmMain& window, const std::vector<std::string>& paths);

}  // namespace zen::viewer
