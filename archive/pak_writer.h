#pragma once
// Builds PAK archives: the header, the directory, then each member's data in
// directory order. A member whose packed data is as long as its original size
// reads as stored, so only smaller implode streams may be given as imploded.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/pak_directory.h"

namespace zen::archive {

struct PakMember {
  std::string name;
  std::vector<std::uint8_t> data;  // stored bytes or an implode stream
  std::uint32_t originalSize = 0;  // data.size() for a stored member
};

// The 20-byte header of an archive of `entryCount` members (the two words
// that nobody reads are 0), and one directory entry.
void appendPakHeader(std::vector<std::uint8_t>& out, std::uint32_t entryCount);
// The header of an archive that keeps another's words, with a new count.
void appendPakHeader(std::vector<std::uint8_t>& out, const PakHeader& kept, std::uint32_t entryCount);
void appendPakEntry(std::vector<std::uint8_t>& out, const std::string& name, std::uint32_t offset,
                    std::uint32_t packedSize, std::uint32_t originalSize);

// A stored member of `bytes`.
PakMember storedMember(std::string name, std::vector<std::uint8_t> bytes);

// The archive's bytes. Throws std::length_error when the archive would not
// fit the format's 31-bit offsets and sizes.
std::vector<std::uint8_t> buildPak(const std::vector<PakMember>& members);

}  // namespace zen::archive
