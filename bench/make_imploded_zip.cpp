// Joins every imploded member of a PAK archive into one ZIP archive of
// method-10 entries, laid out as the explorer's wrappers lay out each one,
// for timing zipex against arcex on the same streams.
//   make_imploded_zip ARCHIVE.pak OUT.zip

#include <cstdio>
#include <vector>

#include "archive/pak_directory.h"
#include "archive/zip_wrapper.h"
#include "core/little_endian.h"
#include "core/output_file.h"

int main(int argc, char** argv) {
  using namespace zen;
  if (argc != 3) return 2;
  std::FILE* pak = std::fopen(argv[1], "rb");
  if (!pak) return 2;
  archive::PakDirectoryReader directory(pak);
  std::vector<std::uint8_t> zip, central;
  std::uint16_t count = 0;
  for (archive::PakEntry e; directory.next(e);) {
    if (e.isStored() || !directory.dataInFile(e)) continue;
    std::vector<std::uint8_t> stream(static_cast<std::size_t>(e.packedSize));
    if (std::fseek(pak, e.offset, SEEK_SET) != 0 || std::fread(stream.data(), 1, stream.size(), pak) != stream.size()) return 2;
    const auto size = static_cast<std::uint32_t>(e.originalSize);
    const auto one = archive::buildZipWrapper(e.name, stream, size, archive::explodedCrc32(stream, size));
    // The wrapper's local part, then its central header with the offset moved.
    const std::size_t localSize = 30 + e.name.size() + stream.size();
    const auto offset = static_cast<std::uint32_t>(zip.size());
    zip.insert(zip.end(), one.begin(), one.begin() + static_cast<long>(localSize));
    const std::size_t at = central.size();
    central.insert(central.end(), one.begin() + static_cast<long>(localSize), one.begin() + static_cast<long>(localSize + 46 + e.name.size()));
    for (int i = 0; i < 4; ++i) central[at + 42 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
    ++count;
  }
  std::fclose(pak);
  const auto centralOffset = static_cast<std::uint32_t>(zip.size());
  zip.insert(zip.end(), central.begin(), central.end());
  const std::uint8_t end[] = {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0};
  zip.insert(zip.end(), std::begin(end), std::end(end));
  core::putU16le(zip, count);
  core::putU16le(zip, count);
  core::putU32le(zip, static_cast<std::uint32_t>(central.size()));
  core::putU32le(zip, centralOffset);
  core::putU16le(zip, 0);
  return core::writeWholeFile(argv[2], zip) ? 0 : 1;
}
