// Any bytes as a PAK archive: the directory reads, and every member whose
// data lies in the file decodes, without reading outside the archive.

#include <cstdio>
#include <cstdlib>

#include "archive/explode.h"
#include "archive/pak_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::FILE* archive = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (!archive) return 0;
  zen::archive::PakDirectoryReader directory(archive);
  for (zen::archive::PakEntry entry; directory.next(entry);) {
    if (entry.name.size() > size || !directory.dataInFile(entry) || entry.isStored()) continue;
    if (std::fseek(archive, entry.offset, SEEK_SET) != 0) continue;
    zen::archive::FileStream stream(archive);
    const std::uint64_t limit = std::min<std::uint64_t>(entry.originalSize, 1 << 16);
    const auto result = zen::archive::explodeStream(stream, limit, [](auto) { return true; });
    if (result.produced > limit) std::abort();
  }
  std::fclose(archive);
  return 0;
}
