#pragma once
// A fresh folder for one test, removed with everything in it afterwards,
// and small whole-file helpers.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zen::testsupport {

using Bytes = std::vector<std::uint8_t>;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
};

Bytes readFile(const std::filesystem::path& path);
std::string readText(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const Bytes& bytes);
void writeText(const std::filesystem::path& path, const std::string& text);
// Replaces the file as a save does: a new file renamed over the name.
void replaceFile(const std::filesystem::path& path, const Bytes& bytes);
// Writes `bytes` over the file's own (as many as it holds) and puts its
// modification time back: nothing about the file tells that it changed, so
// what a reader shows after it tells whether the reader read it again.
void overwriteUnnoticed(const std::filesystem::path& path, const Bytes& bytes);
// Makes a sparse file of `size` bytes whose last bytes are `tail`; false when
// the folder's file system cannot hold it (the caller skips its test).
bool makeSparseFile(const std::filesystem::path& path, std::uint64_t size, const std::string& tail);

}  // namespace zen::testsupport
