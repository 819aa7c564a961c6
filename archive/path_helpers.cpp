/*
 * String helpers split paths at the last "/" only, so a backslash is an ordinary character to
 * them; the file checks query the filesystem through lstat and stat.
 */
#include "archive/path_helpers.h"

#include <sys/stat.h>

namespace zen::archive {

namespace {
constexpr char kSeparator = '/';
}

std::string GetExtension(std::string_view path) {
  // "a.tar.gz" gives "gz"; a name without a dot gives "".
  const auto dot = path.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::string GetFileName(std::string_view path) {
  const auto sep = path.rfind(kSeparator);
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string GetPath(std::string_view path) {
  const auto sep = path.rfind(kSeparator);
  return std::string(sep == std::string_view::npos ? path : path.substr(0, sep + 1));
}

bool FileExists(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a dangling symbolic link still counts as existing.
  return !path.empty() && lstat(path.c_str(), &info) == 0;
}

bool isSameFile(const std::string& a, const std::string& b) {
  // stat follows links, so a link and its target compare as one file.
  struct stat first, second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool isPlainFileName(std::string_view name) {
  // The explicit length keeps the NUL in the set; a plain literal would end before it.
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace zen::archive
