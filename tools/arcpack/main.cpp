// arcpack: builds a PAK archive from files.
//   arcpack [-d 1024|2048|4096] [-s] [-9] ARCHIVE FILE...

#include <cstdio>
#include <string>
#include <vector>

#include "core/standard_options.h"
#include "core/usable_cores.h"
#include "tools/arcpack/pack_files.h"

namespace {

constexpr char kUsage[] =
    "usage: arcpack [-d 1024|2048|4096] [-s] [-9] ARCHIVE FILE...\n"
    "  writes ARCHIVE holding each FILE under its file name, imploded\n"
    "  -d  dictionary size (default 4096)\n"
    "  -s  store the files as they are\n"
    "  -9  implode for the smallest archive (several times slower)\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (zen::core::answerStandardOption(argc, argv, "arcpack", kUsage)) return 0;
  zen::arcpack::PackOptions options;
  options.workers = zen::core::usableCores();  // one per core
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string flag = argv[i];
    if (flag == "-s") {
      options.store = true;
    } else if (flag == "-9") {
      options.smallest = true;
    } else if (flag == "-d" && i + 1 < argc) {
      const std::string size = argv[++i];
      if (size != "1024" && size != "2048" && size != "4096") return usage();
      options.dictionarySize = static_cast<unsigned>(std::stoul(size));
    } else {
      return usage();
    }
  }
  if (argc - i < 2) return usage();
  const std::string archive = argv[i];
  const std::vector<std::string> files(argv + i + 1, argv + argc);
  if (const std::string problem = zen::arcpack::packFiles(archive, files, options); !problem.empty()) {
    std::fprintf(stderr, "arcpack: %s\n", problem.c_str());
    return 1;
  }
  return 0;
}
