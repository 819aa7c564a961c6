#pragma once
// zenconv: the command line of the round trip between the game's formats
// and standard files (export_run.h, import_run.h).

#include <ostream>
#include <string>
#include <vector>

namespace zen::zenconv {

inline constexpr int kExitDone = 0;     // every file converted or copied
inline constexpr int kExitFailed = 1;   // some file failed; the summary says why
inline constexpr int kExitUsage = 2;    // the command line was wrong

// Runs the command line `args` (program name excluded): the summary goes to
// `out`, the usage, errors and the progress bar to `err`. `terminal` says
// whether `err` is a terminal (the progress bar is drawn only there).
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal);

const std::string& usageText();

}  // namespace zen::zenconv
