// mkdemo: writes a small demo game installation.
//   mkdemo FOLDER

#include <cstdio>

#include "tools/mkdemo/demo_folder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdemo FOLDER\n  writes a demo game installation into FOLDER\n");
    return 1;
  }
  if (const std::string problem = zen::mkdemo::writeDemoFolder(argv[1]); !problem.empty()) {
    std::fprintf(stderr, "mkdemo: %s\n", problem.c_str());
    return 1;
  }
  return 0;
}
