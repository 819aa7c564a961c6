/*
 * Turns a ZIP archive read from a FILE into an in-memory PAK holding every non-folder member
 * decoded and stored. A first pass over the ZIP directory collects names and stated sizes and
 * checks the running PAK size against the budget before any decoding. The header and all entries
 * are then written with offsets computed up front. A second pass decodes each member onto the end
 * of the buffer in the same order. Any failure returns an empty PAK with a problem text.
 */
#include "archive/zip_as_pak.h"

#include <algorithm>

#include "archive/pak_directory.h"
#include "archive/pak_writer.h"
#include "archive/zip_directory.h"
#include "archive/zip_member_decoder.h"

namespace zen::archive {

bool startsAsZip(std::span<const std::uint8_t> head) {
  return head.size() >= 4 && head[0] == 0x50 && head[1] == 0x4B && head[2] == 0x03 && head[3] == 0x04;
}

namespace {

ZipAsPak refused(std::string problem) { return {{}, std::move(problem)}; }

std::string sizeText(std::uint64_t bytes) {
  // Whole MiB are truncated: 4000 gives "4000 bytes", 1048576 gives "1 MiB", and 1.5 MiB also
  // gives "1 MiB".
  return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

}  // namespace

ZipAsPak zipAsPak(std::FILE* zip, std::uint64_t budget) {
  // The budget is capped at the PAK format's limit.
  budget = std::min<std::uint64_t>(budget, kPakFormatLimit);
  // First the directory: every member's name and stated size, so that the
  // PAK's size is known (and checked) before a byte is decoded.
  std::vector<ZipEntry> members;
  std::uint64_t total = kPakHeaderSize;
  {
    ZipDirectory directory(zip);
    if (directory.error() != DirectoryError::None) return refused(directoryErrorText(directory.error()));
    for (ZipEntry entry; directory.next(entry);) {
      if (entry.isFolder()) continue;
      if (entry.name.empty() || entry.name.size() > kPakMaxNameLength)
        return refused("a member's name is empty or longer than " + std::to_string(kPakMaxNameLength) + " bytes");
      // Each member adds a fixed entry, its name and its stated decoded size, so the total equals
      // the final PAK size.
      total += kPakEntryFixedSize + entry.name.size() + entry.uncompressedSize;
      if (total > budget) return refused("its members are larger than the " + sizeText(budget) + " allowed");
      members.push_back(std::move(entry));
    }
    // Iteration can stop on an error, so the state is checked again after the loop.
    if (directory.error() != DirectoryError::None) return refused(directoryErrorText(directory.error()));
  }
  ZipAsPak result;
  std::vector<std::uint8_t>& pak = result.pak;
  pak.reserve(static_cast<std::size_t>(total));
  appendPakHeader(pak, static_cast<std::uint32_t>(members.size()));
  std::uint64_t offset = kPakHeaderSize;
  // Data starts after the header and all entries; each later member's offset adds the previous
  // member's size.
  for (const ZipEntry& m : members) offset += kPakEntryFixedSize + m.name.size();
  for (const ZipEntry& m : members) {
    appendPakEntry(pak, m.name, static_cast<std::uint32_t>(offset), m.uncompressedSize, m.uncompressedSize);
    offset += m.uncompressedSize;
  }
  // Then each member's data, decoded straight into its place.
  ZipDirectory directory(zip);
  for (const ZipEntry& m : members) {
    std::uint64_t dataOffset = 0;
    if (!directory.dataOffset(m, dataOffset)) return refused(m.name + ": its local header is missing or lies");
    const std::size_t start = pak.size();
    const DecodeResult decoded = decodeMember(zip, dataOffset, m, [&](std::span<const std::uint8_t> block) {
      pak.insert(pak.end(), block.begin(), block.end());
      return true;
    });
    if (decoded.status != DecodeStatus::Ok) return refused(m.name + ": " + decodeStatusText(decoded.status));
    // The entries already use the stated sizes as offsets, so a member decoding to any other
    // length is refused.
    if (pak.size() - start != m.uncompressedSize) return refused(m.name + ": " + decodeStatusText(DecodeStatus::WrongSize));
  }
  return result;
}

}  // namespace zen::archive
