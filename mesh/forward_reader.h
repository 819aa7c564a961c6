#pragma once
// Reads a file (or bytes in memory) strictly forward from a start offset.
// Bytes beyond the end of the data read as zero, and the reader says how many
// real bytes are left, so that callers can bound what they build from zeros.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <span>
#include <vector>

namespace zen::mesh {

class ForwardReader {
 public:
  // Reads `bytes` from offset `start` on.
  ForwardReader(std::span<const std::uint8_t> bytes, std::uint64_t start);
  // Reads the seekable stream `in` from offset `start` on, through a buffer.
  ForwardReader(std::istream& in, std::uint64_t start);

  // Copies the next `n` bytes to `dst`; those beyond the end are zero.
  void read(std::uint8_t* dst, std::size_t n) {
    if (n <= static_cast<std::size_t>(m_end - m_pos)) {
      std::copy(m_pos, m_pos + n, dst);
      m_pos += n;
    } else {
      readSlow(dst, n);
    }
  }
  // The unread bytes at hand, without copying: refilled when empty, empty
  // only at the end of the data. consume() moves past some of them.
  std::span<const std::uint8_t> window() {
    if (m_pos == m_end) refill();
    return {m_pos, m_end};
  }
  void consume(std::size_t n) { m_pos += n; }

  std::uint32_t readU32();
  std::int32_t readI32() { return static_cast<std::int32_t>(readU32()); }
  void skip(std::uint64_t n);

  // Real bytes left before the end of the data.
  std::uint64_t bytesLeft() const { return static_cast<std::uint64_t>(m_end - m_pos) + m_sourceLeft; }

 private:
  void readSlow(std::uint8_t* dst, std::size_t n);
  bool refill();

  std::istream* m_in = nullptr;
  std::vector<std::uint8_t> m_buffer;
  const std::uint8_t* m_pos = nullptr;  // unread window [m_pos, m_end)
  const std::uint8_t* m_end = nullptr;
  std::uint64_t m_sourceLeft = 0;  // bytes of the stream not yet in the window
};

}  // namespace zen::mesh
