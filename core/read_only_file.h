#pragma once
// A file opened read-only for readers that keep it open and read parts of it
// at any 64-bit offset (pread), such as the dump's pages and the pictures'
// headers and pixels. Nothing is read until asked for.
//
// Only regular files are opened: a folder, a FIFO or a device is refused
// without blocking (a FIFO is opened non-blocking and then refused), so that
// selecting one can never hang the program. The length is taken once, when
// the file is opened; reads past it give zeros, as every ByteSource does.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "core/byte_source.h"
#include "core/regular_file.h"

namespace zen::core {

class ReadOnlyFile final : public ByteSource {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile() override { close(); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // Closes what was open, then opens `path`. Returns 0, or the errno of the
  // failure (EISDIR for a folder, EINVAL for anything else that is no regular file).
  int open(const std::filesystem::path& path);
  // Closes what was open, then keeps a duplicate of `fd`, a regular file the
  // caller opened: reads go to that file whatever its name names by now.
  // Returns 0, or the errno of the failure.
  int openDuplicate(int fd);
  void close();
  bool isOpen() const { return m_fd >= 0; }
  // True while `path` still names the file that was opened, unchanged (not
  // replaced by a save, not edited since).
  bool stillNamedBy(const std::filesystem::path& path) const { return isOpen() && fileStamp(path) == m_stamp; }

  std::uint64_t size() const override { return m_size; }
  // Fills `into` from `offset` on with as many bytes as the file holds there
  // (several pread calls when the system returns fewer); zeros after them.
  std::size_t read(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  int m_fd = -1;
  std::uint64_t m_size = 0;
  std::optional<FileStamp> m_stamp;
};

}  // namespace zen::core
