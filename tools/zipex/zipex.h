#pragma once
// zipex's work on one ZIP archive: list its members, or extract every one of
// them into the current folder, printing one line per member.
//
// Extraction is safe against what an archive may hold: a name that would
// leave the current folder is refused; each member goes to a temporary file
// that replaces the member's name only once the whole member decoded to its
// stated size and CRC-32 (so a damaged member never replaces a good file,
// and a symbolic link with the member's name is replaced, never written
// through), and a member whose data overlap another's is refused (an archive
// of many entries sharing one large member would write it many times).

#include <string>

namespace zen::zipex {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitMemberFailed = 1;  // the archive was read, some member was not extracted
inline constexpr int kExitFailed = 2;        // usage error, or the archive could not be read

// The usage text, printed on standard output by printUsage.
extern const char kUsage[];
void printUsage();

// `command` is "-Extract" or "-l" (letter case ignored); anything else
// prints the usage text.
int runZipex(const std::string& command, const std::string& archivePath);

// Where a member name lands inside the current folder: its parts split at
// "/", each a plain file name. Empty when the name is not safe (absolute,
// "..", ".", a backslash, a NUL, an empty part). A folder entry ("dir/")
// gives its folder path without the trailing "/".
std::string safeRelativePath(const std::string& name);

}  // namespace zen::zipex
