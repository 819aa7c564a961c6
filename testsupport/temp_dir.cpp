/*
 * Gives tests a temporary folder that is removed when the object goes, plus helpers that read,
 * write and replace files.
 */
#include "testsupport/temp_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zen::testsupport {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zen-test-XXXXXX").string();
  // `mkdtemp` replaces the six X's in place and creates the folder, so `pattern` becomes its path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  m_path = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner permissions on the top folder are restored first so that `remove_all` can enter it;
  // errors are ignored.
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(m_path, ec);
}

Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string readText(const std::filesystem::path& path) {
  const Bytes b = readFile(path);
  return std::string(b.begin(), b.end());
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // One check after the write catches a failure to open as well as a failure to write.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  writeFile(path, Bytes(text.begin(), text.end()));
}

// The bytes go to "<path>.new", and `rename` then puts them under the name as a new file.
void replaceFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::path fresh = path;
  fresh += ".new";
  writeFile(fresh, bytes);
  std::filesystem::rename(fresh, path);
}

// Rewrites the file in place, keeping its size and modification time. For example, 20 bytes given
// for a 10-byte file write only the first 10.
void overwriteUnnoticed(const std::filesystem::path& path, const Bytes& bytes) {
  const auto modified = std::filesystem::last_write_time(path);
  const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(std::min(size, bytes.size())));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
  std::filesystem::last_write_time(path, modified);
}

bool makeSparseFile(const std::filesystem::path& path, std::uint64_t size, const std::string& tail) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  if (fd < 0) return false;
  // `ftruncate` makes a file of `size` bytes without writing them, then `tail` is written to its
  // last bytes. `tail` must be no longer than `size`.
  bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
            ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())) ==
                static_cast<ssize_t>(tail.size());
  ::close(fd);
  return ok;
}

}  // namespace zen::testsupport
