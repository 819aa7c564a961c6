/*
 * Wraps a descriptor in a shared_ptr whose deleter closes it, so copies of a SharedFd share one
 * descriptor that closes with the last copy; newMemoryFile makes such a descriptor with
 * memfd_create and writeAll fills it.
 */
#include "explorer/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace zen::explorer {

SharedFd::SharedFd(int fd) {
  if (fd >= 0) m_fd = std::shared_ptr<int>(new int(fd), [](int* p) {
    ::close(*p);
    delete p;
  });
}

std::string SharedFd::procPath() const { return m_fd ? "/proc/self/fd/" + std::to_string(*m_fd) : std::string(); }

SharedFd newMemoryFile(const char* name) { return SharedFd(::memfd_create(name, MFD_CLOEXEC)); }

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // A write interrupted by a signal is retried; any other failure or a zero-byte write ends with
    // false.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace zen::explorer
