#pragma once
// The one way every program and library writes an output file.
//
// The bytes go to a temporary file in the destination's folder; only a
// complete file is renamed into place. So:
//  - whatever already has the name (a file, a symbolic link, a hard link, a
//    FIFO) is replaced as a name and never written through: a link's target
//    and the other names of a hard link are untouched, a FIFO never blocks;
//  - a failure (full disk, read-only folder, a folder with that name) leaves
//    the old file as it was and no temporary file behind, also when the
//    program is ended by SIGINT, SIGTERM or SIGHUP while writing; where the
//    file system offers unnamed files (O_TMPFILE), the bytes have no name at
//    all until commit, so not even SIGKILL or a power cut leaves one;
//  - a file larger than the process may write (ulimit -f) is such a failure
//    too: the first output file makes the program ignore SIGXFSZ;
//  - temporary names are short and fixed in length (".zt" and six letters),
//    so a destination name of 255 bytes still works.
//
// Writes are buffered; every call reports failure as false, and error()
// keeps the system's reason for the first one.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zen::core {

class OutputFile {
 public:
  OutputFile() = default;
  // Opens the temporary file for `destination` (see open()).
  explicit OutputFile(const std::filesystem::path& destination) { open(destination); }
  ~OutputFile();  // discards what was not committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file beside `destination`; false when the folder
  // cannot take it. Nothing with the destination's name is touched yet.
  bool open(const std::filesystem::path& destination);
  bool isOpen() const { return m_fd >= 0; }

  bool write(std::span<const std::uint8_t> bytes);
  bool write(std::string_view text);
  // Everything written so far, the part still in the buffer included.
  std::uint64_t size() const { return m_written + m_buffer.size(); }

  // Overwrites bytes already written, from `offset` on: for sizes and places
  // that are known only once what follows them is written.
  bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // Drops what was written after the first `size` bytes; writing goes on there.
  bool truncate(std::uint64_t size);

  // Appends `length` bytes of the open file `fd` from `offset` on, without
  // passing them through memory where the kernel can copy (copy_file_range;
  // a reflink on file systems that share blocks). Fails with EIO when `fd`
  // ends first.
  bool copyFrom(int fd, std::uint64_t offset, std::uint64_t length);

  // Gives the file these permission bits (a file replacing another keeps the
  // other's mode) instead of those a new file gets.
  bool setPermissions(unsigned mode);

  // Writes what waits in the buffer to the temporary file, so that a full
  // disk shows before anything is renamed (a writer of several files that
  // belong together flushes all, then commits all).
  bool flush();

  enum class Sync { No, Yes };
  // Writes the rest, closes the file and renames it to the destination's
  // name; with Sync::Yes the bytes reach the disk before the rename. False,
  // with the old file untouched and the temporary file gone, when any step
  // (or any earlier write) failed.
  bool commit(Sync sync = Sync::No);
  // Removes the temporary file; the destination stays as it was.
  void discard();

  // The errno of the first failure, 0 when none.
  int error() const { return m_error; }
  // The system's words for it ("No space left on device"), empty when none.
  std::string errorText() const;
  const std::filesystem::path& destination() const { return m_destination; }

 private:
  bool writeAll(std::span<const std::uint8_t> bytes);
  bool fail(int error);
  void closeAndRemove();
  bool nameUnnamedFile();
  bool copyThroughMemory(int fd, std::uint64_t offset, std::uint64_t length);

  std::string m_folder;
  bool m_unnamed = false;  // an O_TMPFILE file: m_tempPath is empty until commit links it

  std::filesystem::path m_destination;
  std::string m_tempPath;
  int m_fd = -1;
  int m_slot = -1;  // where the signal handler finds the temporary name
  int m_error = 0;
  std::uint64_t m_written = 0;
  std::vector<std::uint8_t> m_buffer;
};

// A whole file at once. False, with the system's reason in `*errorText` when
// given, when it could not be written; the old file then stays as it was.
bool writeWholeFile(const std::filesystem::path& destination, std::span<const std::uint8_t> bytes,
                    std::string* errorText = nullptr);

// The system's words for an errno value ("Permission denied").
std::string systemErrorText(int error);

}  // namespace zen::core
