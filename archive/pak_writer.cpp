/*
 * Serializes PAK archives into one byte vector. buildPak first sizes the whole archive, then
 * writes the 20-byte header, one directory entry per member and finally each member's data in
 * directory order, so every entry's offset is known before any data is written. All words are
 * written little-endian through putU32le.
 */
#include "archive/pak_writer.h"

#include <stdexcept>

#include "archive/pak_directory.h"
#include "core/little_endian.h"
#include "core/resource_header.h"

namespace zen::archive {

using core::putU32le;

void appendPakHeader(std::vector<std::uint8_t>& out, std::uint32_t entryCount) {
  // The fifth header field is ignored, since the count argument is written in its place.
  appendPakHeader(out, PakHeader{core::kResourceMagic, core::class_id::kPak, 0, 0, 0}, entryCount);
}

void appendPakHeader(std::vector<std::uint8_t>& out, const PakHeader& kept, std::uint32_t entryCount) {
  putU32le(out, kept.magic);
  putU32le(out, kept.classId);
  putU32le(out, kept.word8);
  putU32le(out, kept.word12);
  putU32le(out, entryCount);
}

void appendPakEntry(std::vector<std::uint8_t>& out, const std::string& name, std::uint32_t offset,
                    std::uint32_t packedSize, std::uint32_t originalSize) {
  // An entry is the name's length, the name's bytes, then three words: 16 bytes plus the name.
  putU32le(out, static_cast<std::uint32_t>(name.size()));
  core::putBytes(out, name);
  putU32le(out, offset);
  putU32le(out, packedSize);
  putU32le(out, originalSize);
}

PakMember storedMember(std::string name, std::vector<std::uint8_t> bytes) {
  const auto size = static_cast<std::uint32_t>(bytes.size());
  // Packed size equal to original size is what marks a member as stored.
  return {std::move(name), std::move(bytes), size};
}

std::vector<std::uint8_t> buildPak(const std::vector<PakMember>& members) {
  // Data starts after the header and all entries; members "a" and "bc" give 20 + (16+1) + (16+2) =
  // 55.
  std::uint64_t dataOffset = kPakHeaderSize;
  for (const PakMember& m : members) dataOffset += kPakEntryFixedSize + m.name.size();
  std::uint64_t total = dataOffset;
  for (const PakMember& m : members) total += m.data.size();
  // Checked before any allocation, so the narrowing casts to 32 bits below keep every offset, size
  // and count whole.
  if (total > kPakFormatLimit || members.size() > kPakFormatLimit) throw std::length_error("archive larger than 2 GiB");

  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(total));
  appendPakHeader(out, static_cast<std::uint32_t>(members.size()));
  std::uint64_t offset = dataOffset;
  for (const PakMember& m : members) {
    appendPakEntry(out, m.name, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(m.data.size()),
                   m.originalSize);
    // Advances in the same member order as the data appended below, so each offset points at its
    // own member's bytes.
    offset += m.data.size();
  }
  for (const PakMember& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
  return out;
}

}  // namespace zen::archive
