/*
 * Holds one open regular file as a ByteSource. open and openDuplicate first close what was open,
 * then keep the descriptor, its length and a stamp, which stillNamedBy compares with what the path
 * names now. read uses pread, so reads share no file position.
 */
#include "core/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "core/regular_file.h"

namespace zen::core {

int ReadOnlyFile::open(const std::filesystem::path& path) {
  close();
  m_fd = openRegularFile(path, &m_size);
  if (m_fd < 0) return errno;
  // The stamp is taken from the descriptor, so it describes the file actually opened even if the
  // name was replaced meanwhile.
  m_stamp = fileStamp(m_fd);
  return 0;
}

int ReadOnlyFile::openDuplicate(int fd) {
  close();
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (m_fd < 0) return errno;
  m_size = static_cast<std::uint64_t>(info.st_size);
  m_stamp = fileStamp(m_fd);
  return 0;
}

void ReadOnlyFile::close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_size = 0;
  m_stamp.reset();
}

std::size_t ReadOnlyFile::read(std::uint64_t offset, std::span<std::uint8_t> into) {
  std::size_t count = 0;
  constexpr auto kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  if (m_fd >= 0 && offset < m_size && offset <= kMaxOffset) {
    // For example, with size 10, offset 8 and a 5-byte span, wanted is 2 and the last 3 bytes are
    // zeroed.
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), m_size - offset));
    while (count < wanted) {
      const ssize_t got = ::pread(m_fd, into.data() + count, wanted - count, static_cast<off_t>(offset + count));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // an error, or the file became shorter
      count += static_cast<std::size_t>(got);
    }
  }
  std::fill(into.begin() + static_cast<std::ptrdiff_t>(count), into.end(), std::uint8_t{0});
  return count;
}

}  // namespace zen::core
