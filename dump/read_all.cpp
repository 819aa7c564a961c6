/*
 * Reads a whole file into a string, first collapsing each ":\\" in its name, and answers the
 * decimal errno when the open fails or the file is over the limit.
 */
#include "dump/read_all.h"

#include <cerrno>
#include <span>

#include "core/read_only_file.h"

namespace zen::dump {

std::string readAll(std::string& fileName) {
  // Erasing the character after the colon drops one backslash; the next search starts past the one
  // kept.
  for (auto at = fileName.find(":\\\\"); at != std::string::npos; at = fileName.find(":\\\\", at + 2))
    fileName.erase(at + 1, 1);
  core::ReadOnlyFile file;
  if (const int error = file.open(fileName)) return std::to_string(error);
  if (file.size() > kReadAllLimit) return std::to_string(EFBIG);
  std::string text(static_cast<std::size_t>(file.size()), '\0');
  const std::size_t count =
      file.read(0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
  text.resize(count);  // a file that became shorter gives what it still holds
  return text;
}

}  // namespace zen::dump
