/*
 * Builds an fopencookie stream whose read and seek hooks keep their own offset in a heap Position
 * and read with pread, so the descriptor's shared offset never moves; the close hook frees the
 * Position and leaves the descriptor open.
 */
#include "core/open_file_reader.h"

#include <cerrno>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace zen::core {

namespace {

struct Position {
  int fd;
  off64_t at = 0;
};

ssize_t readAt(void* cookie, char* into, std::size_t size) {
  auto& p = *static_cast<Position*>(cookie);
  for (;;) {
    const ssize_t n = ::pread(p.fd, into, size, p.at);
    if (n < 0 && errno == EINTR) continue;
    // Only bytes actually read advance the position; 0 at end of file and -1 with errno go to
    // stdio as they are.
    if (n > 0) p.at += n;
    return n;
  }
}

int seekTo(void* cookie, off64_t* offset, int whence) {
  auto& p = *static_cast<Position*>(cookie);
  off64_t base = 0;
  if (whence == SEEK_CUR) {
    base = p.at;
  } else if (whence == SEEK_END) {
    struct stat info {};
    if (::fstat(p.fd, &info) != 0) return -1;
    base = info.st_size;
  } else if (whence != SEEK_SET) {
    errno = EINVAL;
    return -1;
  }
  // Rejects a sum that would overflow or fall before offset 0: at 10, SEEK_CUR by -20 fails with
  // EINVAL.
  if ((*offset > 0 && base > INT64_MAX - *offset) || base + *offset < 0) {
    errno = EINVAL;
    return -1;
  }
  p.at = base + *offset;
  *offset = p.at;
  return 0;
}

int forget(void* cookie) {
  delete static_cast<Position*>(cookie);
  return 0;
}

}  // namespace

StdioFile readerOfOpenFile(int fd) {
  if (fd < 0) {
    errno = EBADF;
    return {nullptr, std::fclose};
  }
  auto* position = new Position{fd};
  std::FILE* stream = ::fopencookie(position, "rb", {readAt, nullptr, seekTo, forget});
  // Without a stream the close hook never runs, so the Position is freed here.
  if (!stream) delete position;
  return {stream, std::fclose};
}

}  // namespace zen::core
