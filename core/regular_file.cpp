/*
 * Opens inputs without blocking and stamps files by device, inode, size and modification time. The
 * type is checked through the open descriptor, so the file that is checked is exactly the file
 * that was opened.
 */
#include "core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zen::core {

int openRegularFile(const std::filesystem::path& path, std::uint64_t* size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  int error = 0;
  // O_NONBLOCK is cleared only once the descriptor is known to be a regular file, so the caller
  // then gets blocking reads.
  if (::fstat(fd, &info) != 0)
    error = errno;
  else if (!S_ISREG(info.st_mode))
    error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    error = errno;
  if (error) {
    ::close(fd);
    // close may change errno, so the saved reason is restored after it.
    errno = error;
    return -1;
  }
  if (size) *size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  return fd;
}

namespace {

FileStamp stampOf(const struct stat& info) {
  // A negative st_size is taken as 0.
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size > 0 ? info.st_size : 0), static_cast<std::int64_t>(info.st_mtim.tv_sec),
          static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

}  // namespace

std::optional<FileStamp> fileStamp(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return stampOf(info);
}

std::optional<FileStamp> fileStamp(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return stampOf(info);
}

}  // namespace zen::core
