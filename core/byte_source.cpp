/*
 * Reads bytes at any offset, either from a span in memory or from an open file, copying what the
 * data holds and filling the rest of the request with zeros. FileSource keeps the stream position
 * after each read, so a read that starts where the last one ended skips the seek.
 */
#include "core/byte_source.h"

#include <algorithm>
#include <system_error>

namespace zen::core {

std::size_t MemorySource::read(std::uint64_t offset, std::span<std::uint8_t> into) {
  std::size_t count = 0;
  if (offset < m_data.size()) {
    // offset is below the size here, so the subtraction cannot wrap; count is at most the bytes
    // left.
    count = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), m_data.size() - offset));
    std::copy_n(m_data.begin() + static_cast<std::ptrdiff_t>(offset), count, into.begin());
  }
  std::fill(into.begin() + static_cast<std::ptrdiff_t>(count), into.end(), std::uint8_t{0});
  return count;
}

FileSource::FileSource(const std::filesystem::path& path) {
  std::error_code error;
  // A folder, like a file that fails to open, leaves m_file null and m_size 0, so every read gives
  // zeros.
  if (std::filesystem::is_directory(path, error)) return;
  m_file = std::fopen(path.c_str(), "rb");
  if (!m_file) return;
  if (fseeko(m_file, 0, SEEK_END) == 0) {
    const off_t end = ftello(m_file);
    m_size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
  }
  m_position = m_size + 1;  // unknown: the first read seeks
}

FileSource::~FileSource() {
  if (m_file) std::fclose(m_file);
}

std::size_t FileSource::read(std::uint64_t offset, std::span<std::uint8_t> into) {
  std::size_t count = 0;
  if (m_file && offset < m_size) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), m_size - offset));
    if (offset == m_position || fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) == 0) {
      count = std::fread(into.data(), 1, wanted, m_file);
      m_position = offset + count;
      if (count < wanted) {
        std::clearerr(m_file);
        // After a short read the stream's end or error flag is cleared and the position is marked
        // unknown, so the next read seeks again.
        m_position = m_size + 1;
      }
    }
  }
  std::fill(into.begin() + static_cast<std::ptrdiff_t>(count), into.end(), std::uint8_t{0});
  return count;
}

}  // namespace zen::core
