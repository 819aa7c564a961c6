#pragma once
// A whole regular file read into memory, up to a limit.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace zen::core {

// Reads the whole regular file at `path` into `bytes`, refusing files over
// `limit` bytes (and folders, and files that are not there) with a message.
bool readFileLimited(const std::filesystem::path& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes,
                     std::string& error);

// The same for a stream already open, read from its position to its end.
bool readStreamLimited(std::FILE* stream, std::uint64_t limit, std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace zen::core
