#pragma once
// The folder pane's list: the model files of one folder, named by the file
// system's own bytes. A name that is no UTF-8 (a Latin-1 name from the
// game's era) is listed and opened by its bytes, as the explorer lists it;
// only what the list shows of it is escaped (core/printable_text.h).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zen::viewer {

// Whether the folder pane lists a file of this name: a game mesh, a `.x`
// model or another model format the scene reads, by its extension in any case.
bool isModelFileName(std::string_view name);

// The names of `folder`'s model files (regular files and links to them;
// hidden ones, with a leading ".", left out), in the order of the text the
// list shows for them, without regard to case. Nothing, with the system's
// reason in `why`, when the folder cannot be listed.
std::optional<std::vector<std::string>> listModelFiles(const std::string& folder, std::string* why);

}  // namespace zen::viewer
