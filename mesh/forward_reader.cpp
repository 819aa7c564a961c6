/*
 * Hands out bytes strictly in order from memory or a seekable stream. The memory constructor
 * points the window at the span itself. The stream constructor measures the stream, seeks to the
 * start and records how many bytes are left, after which refill loads the window in 64 KiB pieces.
 * readSlow and skip cross window boundaries, and reads past the end are filled with zeros instead
 * of failing.
 */
#include "mesh/forward_reader.h"

#include <algorithm>

#include "core/little_endian.h"

namespace zen::mesh {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

ForwardReader::ForwardReader(std::span<const std::uint8_t> bytes, std::uint64_t start) {
  // A start beyond the data is clamped to its end, giving an empty window; with no stream, refill
  // never adds more.
  const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(start, bytes.size()));
  m_pos = bytes.data() + from;
  m_end = bytes.data() + bytes.size();
}

ForwardReader::ForwardReader(std::istream& in, std::uint64_t start) : m_in(&in) {
  // Clearing first lets the seek work on a stream left at end-of-file.
  in.clear();
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // If tellg fails or start is not below the size, m_sourceLeft stays 0 and the reader is empty
  // from the start.
  if (size >= 0 && start < static_cast<std::uint64_t>(size)) {
    in.seekg(static_cast<std::streamoff>(start));
    if (in) m_sourceLeft = static_cast<std::uint64_t>(size) - start;
  }
  // Clears any failure left by seeking, so that refill's reads can proceed.
  in.clear();
}

bool ForwardReader::refill() {
  if (!m_in || m_sourceLeft == 0) return false;
  // The buffer is allocated on the first refill only.
  if (m_buffer.empty()) m_buffer.resize(kBufferSize);
  // With 100000 bytes left, the reads ask for 65536 and then 34464.
  const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(m_sourceLeft, m_buffer.size()));
  m_in->read(reinterpret_cast<char*>(m_buffer.data()), want);
  const auto got = static_cast<std::size_t>(std::max<std::streamsize>(m_in->gcount(), 0));
  // A stream that yields less than its size promised (the file shrank, a read
  // error) ends here: everything after reads as zero.
  m_sourceLeft = got == static_cast<std::size_t>(want) ? m_sourceLeft - got : 0;
  m_pos = m_buffer.data();
  m_end = m_pos + got;
  return got > 0;
}

void ForwardReader::readSlow(std::uint8_t* dst, std::size_t n) {
  while (n > 0) {
    // Once the window is empty and refill gives nothing, the rest of dst is filled with zeros.
    if (m_pos == m_end && !refill()) {
      std::fill(dst, dst + n, std::uint8_t{0});
      return;
    }
    const std::size_t take = std::min(n, static_cast<std::size_t>(m_end - m_pos));
    std::copy(m_pos, m_pos + take, dst);
    m_pos += take;
    dst += take;
    n -= take;
  }
}

// Four bytes taken low byte first; past the end they read as zero.
std::uint32_t ForwardReader::readU32() {
  std::uint8_t bytes[4];
  read(bytes, 4);
  return core::readU32le(bytes);
}

void ForwardReader::skip(std::uint64_t n) {
  while (n > 0) {
    if (m_pos == m_end && !refill()) return;  // past the end: nothing left to skip
    // Each step takes at most what the window holds, then refills.
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, m_end - m_pos));
    m_pos += take;
    n -= take;
  }
}

}  // namespace zen::mesh
