#pragma once
// Anonymous files in memory (memfd): what the explorer decodes for a
// handler or the wave player lives there, never on disk, and is opened again
// by its /proc/self/fd path as any file is. The file goes with its last
// owner (and with the last descriptor a reader opened on it).

#include <memory>
#include <span>
#include <string>

namespace zen::explorer {

class SharedFd {
 public:
  SharedFd() = default;
  explicit SharedFd(int fd);
  int get() const { return m_fd ? *m_fd : -1; }
  // The path that opens the same file again, "" when there is none.
  std::string procPath() const;

 private:
  std::shared_ptr<int> m_fd;
};

// A new empty file in memory; none (get() < 0, errno set) when the system refuses.
SharedFd newMemoryFile(const char* name);

// Appends all of `bytes`; false (errno set) when the file cannot take them.
bool writeAll(int fd, std::span<const std::uint8_t> bytes);

}  // namespace zen::explorer
