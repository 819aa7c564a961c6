#pragma once
// Opening an input that must be a regular file, read-only, without ever
// blocking: a FIFO is opened non-blocking (so the open does not wait for a
// writer) and then refused like a folder or a device, so that selecting one
// can never hang a program.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace zen::core {

// The descriptor of `path` opened read-only (close-on-exec, blocking reads),
// or -1 with errno set: the system's reason, EISDIR for a folder, EINVAL for
// anything else that is no regular file. `size`, when given, gets the file's
// length on success.
int openRegularFile(const std::filesystem::path& path, std::uint64_t* size = nullptr);

// What tells one file from another under the same name: a save that renames
// a new file into place gives the name another inode, and an edit in place
// changes the size or the modification time. Readers that answer a name
// they have seen from memory check it first.
struct FileStamp {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of what `path` names now (links followed); none when it is gone.
std::optional<FileStamp> fileStamp(const std::filesystem::path& path);
// The stamp of the file open on `fd`.
std::optional<FileStamp> fileStamp(int fd);

}  // namespace zen::core
