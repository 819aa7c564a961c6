// Any bytes as a ZIP archive for zipex: the central directory reads, and
// every member decodes into nothing, within its stated size, without reading
// outside the archive.

#include <cstdio>
#include <cstdlib>

#include "archive/zip_directory.h"
#include "archive/zip_member_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::FILE* archive = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (!archive) return 0;
  zen::archive::ZipDirectory directory(archive);
  for (zen::archive::ZipEntry entry; directory.next(entry);) {
    std::uint64_t offset = 0;
    if (!directory.dataOffset(entry, offset)) continue;
    std::uint64_t produced = 0;
    const auto result = zen::archive::decodeMember(archive, offset, entry, [&](auto block) {
      produced += block.size();
      return true;
    });
    if (produced > entry.uncompressedSize || result.produced != produced) std::abort();
  }
  std::fclose(archive);
  return 0;
}
