// arcex: lists the members of a PAK archive or extracts them into the
// current folder.
//   arcex ARCHIVE               list every member
//   arcex -l|-e ARCHIVE [FILTER]

#include <string>

#include "core/usable_cores.h"
#include "tools/arcex/process_archive.h"

int main(int argc, char** argv) {
  using namespace zen::arcex;
  const unsigned workers = zen::core::usableCores();  // one per core
  switch (argc - 1) {
    case 1: return ProcessArchive(argv[1], "-l", "*.*");
    case 2: return ProcessArchive(argv[2], argv[1], "*.*", workers);
    case 3: return ProcessArchive(argv[2], argv[1], argv[3], workers);
    default: printUsage(); return kExitDone;
  }
}
