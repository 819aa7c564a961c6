/*
 * Reads RIFF chunks from any istream, keeping its own position and the stream's measured length so
 * every seek and read is checked against the real end. descendRiff checks the header and form
 * type, descend scans forward for a named child, and ascend moves past a chunk and its pad byte.
 * All three share the position, so each descend searches from wherever the previous call left off.
 */
#include "sound/riff_reader.h"

#include <algorithm>
#include <fstream>

#include "core/little_endian.h"

namespace zen::sound {

namespace {

constexpr std::uint64_t kHeaderSize = 8;  // id and size

bool sameId(const std::array<char, 4>& id, std::string_view want) {
  return want.size() == 4 && std::equal(id.begin(), id.end(), want.begin());
}

}  // namespace

RiffReader::RiffReader(std::unique_ptr<std::istream> in) : m_in(std::move(in)) {
  m_in->seekg(0, std::ios::end);
  // tellg gives -1 when no position can be reported; the size then falls back to 0, and every read
  // returns nothing.
  const auto end = m_in->tellg();
  m_size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
  // Clears flags left by seeking to the end before going back to the start.
  m_in->clear();
  m_in->seekg(0);
}

std::unique_ptr<RiffReader> RiffReader::open(const std::string& path) {
  auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!file->is_open()) return nullptr;
  return std::make_unique<RiffReader>(std::move(file));
}

bool RiffReader::seek(std::uint64_t offset) {
  if (offset > m_size) return false;
  // Flags are cleared first because a short earlier read leaves the stream failed, and seekg would
  // then do nothing.
  m_in->clear();
  m_in->seekg(static_cast<std::streamoff>(offset));
  if (!*m_in) return false;
  m_pos = offset;
  return true;
}

std::size_t RiffReader::read(void* data, std::size_t count) {
  // Reads never pass the measured size: with 5 bytes left, a request for 8 reads 5.
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_size - m_pos));
  if (count == 0) return 0;
  m_in->clear();
  m_in->read(static_cast<char*>(data), static_cast<std::streamsize>(count));
  const auto got = static_cast<std::size_t>(std::max<std::streamsize>(m_in->gcount(), 0));
  m_pos += got;
  return got;
}

bool RiffReader::readHeader(std::array<char, 4>& id, std::uint32_t& size) {
  unsigned char header[kHeaderSize];
  if (read(header, sizeof header) != sizeof header) return false;
  std::copy(header, header + 4, id.begin());
  size = core::readU32le(header + 4);
  return true;
}

std::optional<RiffReader::Chunk> RiffReader::descendRiff(std::string_view formType) {
  if (!seek(0)) return std::nullopt;
  Chunk riff;
  std::array<char, 4> form{};
  if (!readHeader(riff.id, riff.size) || !sameId(riff.id, "RIFF")) return std::nullopt;
  if (read(form.data(), 4) != 4 || !sameId(form, formType)) return std::nullopt;
  riff.dataStart = m_pos;
  // The claimed size counts the form type; the contents end there or at the file's end.
  riff.end = std::min<std::uint64_t>(kHeaderSize + std::uint64_t(riff.size), m_size);
  // A claimed size under 4, such as 0 (end 8), would put the end before the contents at 12. The
  // end is raised to 12, giving an empty RIFF.
  riff.end = std::max(riff.end, riff.dataStart);
  return riff;
}

std::optional<RiffReader::Chunk> RiffReader::descend(const Chunk& parent, std::string_view id) {
  std::uint64_t at = std::max(m_pos, parent.dataStart);
  while (at + kHeaderSize <= parent.end) {
    if (!seek(at)) return std::nullopt;
    Chunk chunk;
    if (!readHeader(chunk.id, chunk.size)) return std::nullopt;
    chunk.dataStart = at + kHeaderSize;
    chunk.end = std::min<std::uint64_t>(chunk.dataStart + chunk.size, parent.end);
    if (sameId(chunk.id, id)) return chunk;
    // A chunk at 12 of size 17 holds bytes 20..36 plus a pad byte, so the next header is read at
    // 38.
    at = chunk.dataStart + chunk.size + (chunk.size & 1);  // at least one header further on
  }
  return std::nullopt;
}

void RiffReader::ascend(const Chunk& chunk) {
  const std::uint64_t next = chunk.dataStart + std::uint64_t(chunk.size) + (chunk.size & 1);
  // The clamp matters because seek refuses offsets beyond the file and would leave the position
  // where it was.
  seek(std::min(next, m_size));
}

}  // namespace zen::sound
