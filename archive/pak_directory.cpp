/*
 * Reads a PAK archive's header and walks its directory one entry at a time, checking each entry
 * against the file's size so that a short or damaged file ends the walk instead of being read
 * past. The constructor measures the file and reads the header once. next() seeks to its own saved
 * directory position on every call, which lets callers read member data in between.
 * readPakDirectory collects every entry and the truncation flag into one PakDirectory.
 */
#include "archive/pak_directory.h"

#include <memory>

#include "core/little_endian.h"

namespace zen::archive {

using core::readU32le;

PakDirectoryReader::PakDirectoryReader(std::FILE* archive) : m_archive(archive) {
  if (std::fseek(m_archive, 0, SEEK_END) == 0) {
    const long size = std::ftell(m_archive);
    // A failed ftell returns -1, and a failed seek skips this block; in both cases the size stays
    // 0.
    m_fileSize = size > 0 ? static_cast<std::uint64_t>(size) : 0;
  }
  std::uint8_t raw[kPakHeaderSize];
  m_headerComplete = std::fseek(m_archive, 0, SEEK_SET) == 0 && std::fread(raw, 1, sizeof raw, m_archive) == sizeof raw;
  if (!m_headerComplete) return;
  m_header = {readU32le(raw), readU32le(raw + 4), readU32le(raw + 8), readU32le(raw + 12), readU32le(raw + 16)};
}

bool PakDirectoryReader::next(PakEntry& entry) {
  if (!m_headerComplete || m_truncated || m_entriesRead >= m_header.entryCount) return false;
  // Each failed return below leaves this flag set, so every later call returns false at once.
  m_truncated = true;  // until the whole entry is read

  std::uint8_t word[4];
  if (std::fseek(m_archive, static_cast<long>(m_nextEntry), SEEK_SET) != 0 || std::fread(word, 1, 4, m_archive) != 4)
    return false;
  const std::uint64_t nameLength = readU32le(word);
  // A name cannot be longer than what is left of the file: no allocation
  // follows a length the file cannot hold.
  if (nameLength + kPakEntryFixedSize > m_fileSize - m_nextEntry) return false;

  // The string is sized before reading, and the bound check above limits nameLength to what the
  // file can still hold.
  entry.name.resize(nameLength);
  std::uint8_t fixed[12];
  if (std::fread(entry.name.data(), 1, nameLength, m_archive) != nameLength ||
      std::fread(fixed, 1, sizeof fixed, m_archive) != sizeof fixed)
    return false;
  entry.offset = static_cast<std::int32_t>(readU32le(fixed));
  entry.packedSize = static_cast<std::int32_t>(readU32le(fixed + 4));
  entry.originalSize = static_cast<std::int32_t>(readU32le(fixed + 8));

  // For example, a 2-byte name at offset 20 moves the next entry to 20 + 16 + 2 = 38.
  m_nextEntry += kPakEntryFixedSize + nameLength;
  ++m_entriesRead;
  m_truncated = false;
  return true;
}

bool PakDirectoryReader::dataInFile(const PakEntry& entry) const {
  // Both values are widened to 64 bits before adding, so even 0x7FFFFFFF + 0x7FFFFFFF cannot wrap.
  return entry.offset >= 0 && entry.packedSize >= 0 && entry.originalSize >= 0 &&
         static_cast<std::uint64_t>(entry.offset) + static_cast<std::uint64_t>(entry.packedSize) <= m_fileSize;
}

std::optional<PakDirectory> readPakDirectory(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return std::nullopt;
  PakDirectoryReader reader(file.get());
  if (!reader.headerComplete()) return std::nullopt;
  PakDirectory directory{reader.header(), {}, false};
  // The moved-from entry is reused: next() resizes its name and overwrites all three numbers.
  for (PakEntry entry; reader.next(entry);) directory.entries.push_back(std::move(entry));
  directory.truncated = reader.truncated();
  return directory;
}

}  // namespace zen::archive
