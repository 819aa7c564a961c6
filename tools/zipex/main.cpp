// zipex: the ZIP extractor the explorer's extraction script runs.
//   zipex -Extract ARCHIVE.zip   extract every member into the current folder
//   zipex -l ARCHIVE.zip         list the members

#include "core/standard_options.h"
#include "tools/zipex/zipex.h"

int main(int argc, char** argv) {
  using namespace zen::zipex;
  if (zen::core::answerStandardOption(argc, argv, "zipex", kUsage)) return 0;
  if (argc != 3) {
    printUsage();
    return kExitFailed;
  }
  return runZipex(argv[1], argv[2]);
}
