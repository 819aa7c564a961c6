#pragma once
// --help and --version, answered alike by every program of the toolset whose
// command line is its own (arcex, rastex and sonex keep their fixed ones:
// a single argument there is a file name).

#include <string_view>

namespace zen::core {

// The toolset's version, as the build names it ("1.0.0").
std::string_view toolsetVersion();

// True when the command line is exactly `--help` or `--version`: the usage
// text `usage` or "PROGRAM VERSION" has then been printed on standard output,
// and the program ends with 0.
bool answerStandardOption(int argc, char** argv, std::string_view program, std::string_view usage);
// The same for `--version` alone, for a program that answers --help itself.
bool answerVersionOption(int argc, char** argv, std::string_view program);

}  // namespace zen::core
