#pragma once
// arcex's work on one archive: list or extract the members a filter selects,
// printing one line per member on standard output.

#include <string>

namespace zen::arcex {

// Exit codes.
inline constexpr int kExitFailed = 0;      // archive not opened, not an archive, unknown command, no room
inline constexpr int kExitDone = 1;        // listed or extracted to the end; usage shown
inline constexpr int kExitDecodeError = 2;
inline constexpr int kExitIncomplete = 3;  // the run ended, but some members were not extracted (or came out short)

void printUsage();

// `command` is "-l" or "-e"; anything else prints the usage text. Members
// are extracted by `workers` threads (one: all on the calling thread); the
// files written and the lines printed are the same for any number.
int ProcessArchive(const std::string& archivePath, const std::string& command, const std::string& filter,
                   unsigned workers = 1);

}  // namespace zen::arcex
