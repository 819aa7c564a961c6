#pragma once
// The extraction script "_arcex_.bat" and the member filter of the script
// window, without widgets.
//
// The script is bytes: every line ends with CR LF, paths and member names
// are written as the file system spells them (member names are the
// archive's Latin-1 bytes). Its three line forms:
//   cd "DEST"
//   S/c "ARCHIVER" -Extract "NAME.zip"     S is "command " (9x) or "cmd "
//   Del "NAME.zip"

#include <string>
#include <string_view>

namespace zen::explorer {

inline constexpr const char* kScriptName = "_arcex_.bat";

std::string scriptCdLine(const std::string& destination);
std::string scriptExtractLine(bool win9x, const std::string& archiverPath, const std::string& memberName);
std::string scriptDelLine(const std::string& memberName);

// True when the text holds none of the characters the script's quoting
// cannot carry: '"', '%', '&', '|', '<', '>', '^', CR, LF (and NUL).
bool isScriptSafeText(std::string_view text);
// A member name that may go into the script and into the destination: a
// plain file name that is script-safe.
bool isScriptSafeName(std::string_view name);

// Selection modes of the window's options.
enum SelectionMode : int { kAllFiles = 0, kSelectedFiles = 1, kPatternFiles = 2 };

// Whether the member `name` is chosen, by the mode, its selected flag and the
// pattern (for mode 2).
bool memberChosen(int mode, const std::string& pattern, const std::string& name, bool selected);

}  // namespace zen::explorer
