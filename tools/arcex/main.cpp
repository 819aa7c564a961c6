// arcex: lists the members of a PAK archive or extracts them into the
// current folder.
//   arcex ARCHIVE               list every member
//   arcex -l|-e ARCHIVE [FILTER]

#include <algorithm>
#include <string>
#include <thread>

#include "tools/arcex/process_archive.h"

int main(int argc, char** argv) {
  using namespace zen::arcex;
  const unsigned workers = std::max(1u, std::thread::hardware_concurrency());  // one per core
  switch (argc - 1) {
    case 1: return ProcessArchive(argv[1], "-l", "*.*");
    case 2: return ProcessArchive(argv[2], argv[1], "*.*", workers);
    case 3: return ProcessArchive(argv[2], argv[1], argv[3], workers);
    default: printUsage(); return kExitDone;
  }
}
