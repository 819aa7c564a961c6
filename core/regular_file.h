#pragma once
// Opening an input that must be a regular file, read-only, without ever
// blocking: a FIFO is opened non-blocking (so the open does not wait for a
// writer) and then refused like a folder or a device, so that selecting one
// can never hang a program.

#include <cstdint>
#include <filesystem>

namespace zen::core {

// The descriptor of `path` opened read-only (close-on-exec, blocking reads),
// or -1 with errno set: the system's reason, EISDIR for a folder, EINVAL for
// anything else that is no regular file. `size`, when given, gets the file's
// length on success.
int openRegularFile(const std::filesystem::path& path, std::uint64_t* size = nullptr);

}  // namespace zen::core
