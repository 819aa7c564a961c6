// Any bytes as a PAK archive: the whole directory reads, and the first
// members whose stream starts in the file decode, without reading outside
// the archive. Members and output are capped: a 64 KiB input may hold
// thousands of entries, each of which would read the rest of the file.

#include <cstdio>
#include <cstdlib>

#include "archive/explode.h"
#include "archive/pak_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::FILE* archive = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (!archive) return 0;
  zen::archive::PakDirectoryReader directory(archive);
  int decoded = 0;
  for (zen::archive::PakEntry entry; directory.next(entry);) {
    if (entry.name.size() > size) std::abort();
    if (decoded >= 8 || entry.isStored() || entry.offset < 0 || entry.originalSize < 0 ||
        static_cast<std::uint64_t>(entry.offset) >= directory.fileSize())
      continue;
    if (std::fseek(archive, entry.offset, SEEK_SET) != 0) continue;
    ++decoded;
    zen::archive::FileStream stream(archive);
    const std::uint64_t limit = std::min<std::uint64_t>(entry.originalSize, 1 << 14);
    const auto result = zen::archive::explodeStream(stream, limit, [](auto) { return true; });
    if (result.produced > limit) std::abort();
  }
  std::fclose(archive);
  return 0;
}
