#pragma once
// The central directory of a ZIP archive, read one entry at a time, and the
// local header that says where an entry's data begins.
//
// Format notes
// - The end of central directory record (50 4B 05 06, 22 bytes plus a
//   comment of up to 65535 bytes) is searched for backwards from the end of
//   the file. It gives the entry count (u16 at 10), the directory's size
//   (u32 at 12) and offset (u32 at 16).
// - A central header (50 4B 01 02, 46 bytes) holds the flags (u16 at 8),
//   method (u16 at 10), CRC-32 (u32 at 16), compressed and uncompressed
//   sizes (u32 at 20, 24), name, extra and comment lengths (u16 at 28, 30,
//   32) and the local header's offset (u32 at 42); the name follows.
// - A local header (50 4B 03 04, 30 bytes) repeats the name (length u16 at
//   26) and has an extra field of its own (length u16 at 28); the data
//   follows both. Its sizes and CRC may be zero (flag bit 3): the central
//   header's values are the ones used.
// - 0xFFFF entries or 0xFFFFFFFF sizes or offsets mean ZIP64, which is not
//   read.
//
// Memory stays small whatever the headers say: entries are read one at a
// time and a name is at most 65535 bytes.

#include <cstdint>
#include <cstdio>
#include <string>

namespace zen::archive {

struct ZipEntry {
  std::string name;  // bytes as stored
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint32_t localHeaderOffset = 0;

  bool encrypted() const { return flags & 1u; }
  bool isFolder() const { return !name.empty() && name.back() == '/'; }
};

enum class DirectoryError { None, NotZip, Zip64, Truncated, BadCentralHeader };
const char* directoryErrorText(DirectoryError error);

class ZipDirectory {
 public:
  // Finds the end record; error() tells when the file is no ZIP archive.
  explicit ZipDirectory(std::FILE* file);

  DirectoryError error() const { return m_error; }
  std::uint32_t entryCount() const { return m_count; }

  // The next central directory entry; false at the end or on an error
  // (error() then tells which).
  bool next(ZipEntry& entry);

  // Where the entry's data begins, from its local header; false when that
  // header is missing or the data does not lie before the central directory.
  bool dataOffset(const ZipEntry& entry, std::uint64_t& offset);

 private:
  bool fail(DirectoryError error) {
    m_error = error;
    return false;
  }

  std::FILE* m_file;
  DirectoryError m_error = DirectoryError::None;
  std::uint32_t m_count = 0;
  std::uint32_t m_read = 0;
  std::uint64_t m_directoryOffset = 0;  // where the central directory starts
  std::uint64_t m_directoryEnd = 0;     // where it ends (the end record)
  std::uint64_t m_next = 0;             // the next central header
};

}  // namespace zen::archive
