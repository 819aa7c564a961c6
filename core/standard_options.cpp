/*
 * Answers --help and --version for the console programs, writing the answer to standard output.
 */
#include "core/standard_options.h"

#include <cstdio>
#include <string>

namespace zen::core {

std::string_view toolsetVersion() { return ZEN_VERSION; }  // set for this file by core/CMakeLists.txt

bool answerStandardOption(int argc, char** argv, std::string_view program, std::string_view usage) {
  // Only a command line with exactly one argument is answered; any other command line returns
  // false.
  if (argc != 2) return false;
  const std::string_view option = argv[1];
  std::string text;
  if (option == "--help") {
    text = usage;
  } else if (option == "--version") {
    text = std::string(program) + " " + std::string(toolsetVersion()) + "\n";
  } else {
    return false;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return true;
}

bool answerVersionOption(int argc, char** argv, std::string_view program) {
  // --version is checked first, so --help returns false here and the empty usage is never written.
  return argc == 2 && std::string_view(argv[1]) == "--version" && answerStandardOption(argc, argv, program, {});
}

}  // namespace zen::core
