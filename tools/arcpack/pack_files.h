#pragma once
// arcpack's work: build a PAK archive from files, each member imploded (or
// stored when that is not smaller, or when asked), without holding whole
// files in memory. The archive is written to a temporary file beside it and
// renamed into place only when complete.

#include <string>
#include <vector>

namespace zen::arcpack {

struct PackOptions {
  unsigned dictionarySize = 4096;  // 1024, 2048 or 4096
  bool store = false;              // store every member as it is
  bool smallest = false;           // implode for the smallest archive, more slowly
  unsigned workers = 1;            // threads imploding files; the archive is the same for any number
};

// Empty on success, else a message naming what failed.
std::string packFiles(const std::string& archivePath, const std::vector<std::string>& files, const PackOptions& options);

}  // namespace zen::arcpack
