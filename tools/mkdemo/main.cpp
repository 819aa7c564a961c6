// mkdemo: writes a small demo game installation.
//   mkdemo FOLDER

#include <cstdio>

#include "core/standard_options.h"
#include "tools/mkdemo/demo_folder.h"

namespace {
constexpr char kUsage[] = "usage: mkdemo FOLDER\n  writes a demo game installation into FOLDER\n";
}

int main(int argc, char** argv) {
  // A standard option is answered first and exits 0; only after that must exactly one argument,
  // the folder, be given.
  if (zen::core::answerStandardOption(argc, argv, "mkdemo", kUsage)) return 0;
  if (argc != 2) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  // An empty message means success; any other message becomes one stderr line and exit code 1.
  if (const std::string problem = zen::mkdemo::writeDemoFolder(argv[1]); !problem.empty()) {
    std::fprintf(stderr, "mkdemo: %s\n", problem.c_str());
    return 1;
  }
  return 0;
}
