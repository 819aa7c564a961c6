#pragma once
// The PAK archive directory: a 20-byte header (resource magic, class
// identifier, two words nobody reads, entry count), then the entries back to
// back: u32 name length, the name bytes, u32 member offset, u32 packed size,
// u32 original size. A member whose two sizes are equal is stored as it is;
// otherwise its data is one implode stream. Every reader walks the directory
// through PakDirectoryReader.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace zen::archive {

inline constexpr std::size_t kPakHeaderSize = 20;
inline constexpr std::size_t kPakEntryFixedSize = 16;  // the four u32 of an entry
// Offsets and sizes are read as signed 32-bit numbers: every one the archive
// writers put in stays at or below this.
inline constexpr std::uint64_t kPakFormatLimit = 0x7FFFFFFF;
// The longest member name every reader of the format holds.
inline constexpr std::size_t kPakMaxNameLength = 127;

struct PakHeader {
  std::uint32_t magic = 0;
  std::uint32_t classId = 0;
  std::uint32_t word8 = 0;   // not interpreted
  std::uint32_t word12 = 0;  // not interpreted
  std::uint32_t entryCount = 0;
};

struct PakEntry {
  std::string name;  // the name's bytes, one char each
  std::int32_t offset = 0;
  std::int32_t packedSize = 0;
  std::int32_t originalSize = 0;

  bool isStored() const { return packedSize == originalSize; }
};

// Reads the directory of an open archive entry by entry. The reader keeps its
// own place in the directory, so callers may seek the file elsewhere (to a
// member's data) between two calls of next().
class PakDirectoryReader {
 public:
  explicit PakDirectoryReader(std::FILE* archive);

  bool headerComplete() const { return m_headerComplete; }
  const PakHeader& header() const { return m_header; }
  std::uint64_t fileSize() const { return m_fileSize; }

  // The next entry; false after the last one, or when the directory ends
  // before its entry count (truncated() is then true).
  bool next(PakEntry& entry);
  bool truncated() const { return m_truncated; }
  std::uint32_t entriesRead() const { return m_entriesRead; }

  // Whether the member's offset and packed size are valid and its data lies
  // inside the archive.
  bool dataInFile(const PakEntry& entry) const;

 private:
  std::FILE* m_archive;
  PakHeader m_header;
  bool m_headerComplete = false;
  bool m_truncated = false;
  std::uint64_t m_fileSize = 0;
  std::uint64_t m_nextEntry = kPakHeaderSize;
  std::uint32_t m_entriesRead = 0;
};

struct PakDirectory {
  PakHeader header;
  std::vector<PakEntry> entries;
  bool truncated = false;
};

// The whole directory of the archive at `path`; nothing when the file cannot
// be opened or its header is incomplete.
std::optional<PakDirectory> readPakDirectory(const std::string& path);

}  // namespace zen::archive
