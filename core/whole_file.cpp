/*
 * Reads a whole regular file into a byte vector and refuses it once the bytes read pass a limit.
 * readFileLimited checks that the path exists, opens it, wraps the descriptor in a FILE closed on
 * return, and passes that to readStreamLimited, which appends 64 KiB blocks. Each failure returns
 * false with a sentence in `error`.
 */
#include "core/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include <unistd.h>

#include "core/output_file.h"
#include "core/regular_file.h"

namespace zen::core {

bool readFileLimited(const std::filesystem::path& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes,
                     std::string& error) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    error = "the file does not exist";
    return false;
  }
  const int fd = openRegularFile(path);  // never waits on a FIFO put in the file's place
  if (fd < 0) {
    // EISDIR for a folder and EINVAL for a FIFO or a device share one message; other errors carry
    // the system's text.
    error = errno == EISDIR || errno == EINVAL ? "not a file" : "cannot open the file: " + systemErrorText(errno);
    return false;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(fdopen(fd, "rb"), std::fclose);
  if (!file) {
    ::close(fd);
    error = "cannot open the file: " + systemErrorText(errno);
    return false;
  }
  return readStreamLimited(file.get(), limit, bytes, error);
}

bool readStreamLimited(std::FILE* stream, std::uint64_t limit, std::vector<std::uint8_t>& bytes, std::string& error) {
  bytes.clear();
  std::uint8_t block[65536];
  for (;;) {
    const std::size_t n = std::fread(block, 1, sizeof block, stream);
    if (n == 0) break;
    // The check comes before appending: exactly `limit` bytes pass, one byte more fails, and
    // `bytes` is emptied.
    if (bytes.size() + n > limit) {
      error = "the file is larger than " + std::to_string(limit) + " bytes";
      bytes.clear();
      return false;
    }
    bytes.insert(bytes.end(), block, block + n);
  }
  // fread returning 0 ends the loop at end of file and on an error alike, so ferror tells them
  // apart; after an error `bytes` keeps what was read.
  if (std::ferror(stream)) {
    error = "cannot read the file";
    return false;
  }
  return true;
}

}  // namespace zen::core
