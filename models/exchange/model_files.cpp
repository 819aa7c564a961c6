/*
 * Gives the model library its files and keeps count of what they hold. Open accepts only read
 * modes, opens the path through core::openRegularFile, wraps the descriptor in a stdio stream and
 * returns a ReadStream, which the library frees later through Close. A path's size is added to the
 * total, and passed to the optional callback, only on its first successful open, so reopening it
 * adds nothing. Exists uses stat alone and never opens the path.
 */
#include "models/exchange/model_files.h"

#include <assimp/IOStream.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "core/regular_file.h"

namespace zen::models {
namespace {

// A regular file opened for reading.
class ReadStream final : public Assimp::IOStream {
 public:
  ReadStream(std::FILE* file, std::uint64_t size) : m_file(file), m_size(size) {}
  ~ReadStream() override { std::fclose(m_file); }

  size_t Read(void* buffer, size_t size, size_t count) override {
    // A zero element size returns 0 without calling fread.
    return size == 0 ? 0 : std::fread(buffer, size, count, m_file);
  }
  size_t Write(const void*, size_t, size_t) override { return 0; }
  aiReturn Seek(size_t offset, aiOrigin origin) override {
    const int whence = origin == aiOrigin_SET ? SEEK_SET : origin == aiOrigin_CUR ? SEEK_CUR : SEEK_END;
    return fseeko(m_file, static_cast<off_t>(offset), whence) == 0 ? aiReturn_SUCCESS : aiReturn_FAILURE;
  }
  size_t Tell() const override {
    const off_t at = ftello(m_file);
    return at < 0 ? 0 : static_cast<size_t>(at);
  }
  // The size is the one taken when the file was opened, not measured again.
  size_t FileSize() const override { return static_cast<size_t>(m_size); }
  void Flush() override {}

 private:
  std::FILE* m_file;
  std::uint64_t m_size;
};

}  // namespace

bool ModelFiles::Exists(const char* path) const {
  struct stat info {};
  return path && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

Assimp::IOStream* ModelFiles::Open(const char* path, const char* mode) {
  if (!path || !mode || mode[0] != 'r') return nullptr;
  std::uint64_t size = 0;
  const int fd = core::openRegularFile(path, &size);
  if (fd < 0) return nullptr;
  // If fdopen fails, no stream owns the descriptor yet, so it is closed here.
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    ::close(fd);
    return nullptr;
  }
  // insert reports whether the path is new, so each path is counted once.
  if (m_counted.insert(path).second) {
    m_bytes += size;
    if (m_opened) m_opened(size);
  }
  return new ReadStream(file, size);
}

void ModelFiles::Close(Assimp::IOStream* stream) { delete stream; }

}  // namespace zen::models
