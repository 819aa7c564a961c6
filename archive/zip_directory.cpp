/*
 * Finds a ZIP archive's end of central directory record by scanning backwards over the file's last
 * bytes, then walks the central headers one at a time from the offset that record gives. The
 * constructor sets the count and bounds that next() depends on; a failed constructor leaves the
 * count at zero, so next() returns nothing. Every failure is kept in m_error and stops all later
 * next() calls. dataOffset() seeks on its own, so it may be called between next() calls.
 */
#include "archive/zip_directory.h"

#include <algorithm>
#include <vector>

#include "core/little_endian.h"

namespace zen::archive {

using core::readU16le;
using core::readU32le;

namespace {

constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kMaxComment = 65535;

// A short read counts as failure, so a record cut off by the end of the file reports false.
bool readAt(std::FILE* file, std::uint64_t offset, std::uint8_t* dst, std::size_t size) {
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(dst, 1, size, file) == size;
}

}  // namespace

// DirectoryError::None falls to the default and gives an empty text.
const char* directoryErrorText(DirectoryError error) {
  switch (error) {
    case DirectoryError::NotZip: return "not a ZIP archive";
    case DirectoryError::Zip64: return "ZIP64 archives are not supported";
    case DirectoryError::Truncated: return "the central directory ends early";
    case DirectoryError::BadCentralHeader: return "damaged central directory";
    default: return "";
  }
}

ZipDirectory::ZipDirectory(std::FILE* file) : m_file(file) {
  if (fseeko(file, 0, SEEK_END) != 0) {
    fail(DirectoryError::NotZip);
    return;
  }
  const off_t end = ftello(file);
  // A file shorter than one 22-byte end record cannot hold one.
  if (end < static_cast<off_t>(kEndSize)) {
    fail(DirectoryError::NotZip);
    return;
  }
  const auto size = static_cast<std::uint64_t>(end);
  // The tail that can hold the end record and its comment.
  const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndSize + kMaxComment));
  std::vector<std::uint8_t> tail(tailSize);
  if (!readAt(file, size - tailSize, tail.data(), tailSize)) {
    fail(DirectoryError::NotZip);
    return;
  }
  // The scan starts at the last position where a whole 22-byte record fits (978 for a 1000-byte
  // tail) and includes position 0, so the record nearest the end wins.
  for (std::size_t at = tailSize - kEndSize + 1; at-- > 0;) {
    const std::uint8_t* p = tail.data() + at;
    if (readU32le(p) != kEndSignature) continue;
    const std::uint64_t recordOffset = size - tailSize + at;
    const std::uint16_t count = readU16le(p + 10);
    const std::uint32_t directorySize = readU32le(p + 12);
    const std::uint32_t directoryOffset = readU32le(p + 16);
    if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
      fail(DirectoryError::Zip64);
      return;
    }
    // A signature inside the comment or the data would not point back at a
    // directory that ends where the record begins.
    if (std::uint64_t{directoryOffset} + directorySize > recordOffset) continue;
    m_count = count;
    m_directoryOffset = directoryOffset;
    // Headers are bounded by the record's start, not by offset plus stated size.
    m_directoryEnd = recordOffset;
    m_next = directoryOffset;
    return;
  }
  fail(DirectoryError::NotZip);
}

bool ZipDirectory::next(ZipEntry& entry) {
  if (m_error != DirectoryError::None || m_read >= m_count) return false;
  std::uint8_t h[kCentralSize];
  // The bound is checked before reading, so no header is read past the end record.
  if (m_next + kCentralSize > m_directoryEnd || !readAt(m_file, m_next, h, kCentralSize))
    return fail(DirectoryError::Truncated);
  if (readU32le(h) != kCentralSignature) return fail(DirectoryError::BadCentralHeader);
  const std::uint16_t nameLength = readU16le(h + 28);
  // The sum is taken in 64 bits; a name of 10, no extra field and a comment of 5 give a 61-byte
  // record.
  const std::uint64_t recordSize = kCentralSize + nameLength + readU16le(h + 30) + readU16le(h + 32);
  if (m_next + recordSize > m_directoryEnd) return fail(DirectoryError::Truncated);
  entry.flags = readU16le(h + 8);
  entry.method = readU16le(h + 10);
  entry.crc32 = readU32le(h + 16);
  entry.compressedSize = readU32le(h + 20);
  entry.uncompressedSize = readU32le(h + 24);
  entry.localHeaderOffset = readU32le(h + 42);
  entry.name.assign(nameLength, '\0');
  // The name is read from where readAt left the file, right after the 46-byte header.
  if (nameLength && std::fread(entry.name.data(), 1, nameLength, m_file) != nameLength)
    return fail(DirectoryError::Truncated);
  if (entry.compressedSize == 0xFFFFFFFF || entry.uncompressedSize == 0xFFFFFFFF ||
      entry.localHeaderOffset == 0xFFFFFFFF)
    return fail(DirectoryError::Zip64);
  // Skips the name, extra field and comment to reach the next header.
  m_next += recordSize;
  ++m_read;
  return true;
}

bool ZipDirectory::dataOffset(const ZipEntry& entry, std::uint64_t& offset) {
  std::uint8_t h[kLocalSize];
  if (!readAt(m_file, entry.localHeaderOffset, h, kLocalSize) || readU32le(h) != kLocalSignature) return false;
  // The local header's own name and extra lengths are used, since they may differ from the central
  // ones; a header at 0 with name 8 and extra 4 puts the data at 42.
  offset = std::uint64_t{entry.localHeaderOffset} + kLocalSize + readU16le(h + 26) + readU16le(h + 28);
  // The central header's compressed size must end at or before the directory.
  return offset + entry.compressedSize <= m_directoryOffset;
}

}  // namespace zen::archive
