/*
 * Loads an input file whole under a size cap and writes a conversion's pieces beside a base path,
 * turning every failure into a message for the user.
 */
#include "tools/zenconv/conversion.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "core/output_file.h"

namespace zen::zenconv {

bool readFileLimited(const std::filesystem::path& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes,
                     std::string& error) {
  std::error_code ec;
  // The error-code overloads keep a failed check from throwing; it simply counts as absent or not
  // a file.
  if (!std::filesystem::exists(path, ec)) {
    error = "the file does not exist";
    return false;
  }
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "not a file";
    return false;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) {
    error = "cannot open the file: " + core::systemErrorText(errno);
    return false;
  }
  bytes.clear();
  std::uint8_t block[65536];
  for (;;) {
    const std::size_t n = std::fread(block, 1, sizeof block, file.get());
    if (n == 0) break;
    // Checked before appending, so `bytes` never grows past `limit`, and it is left empty on
    // refusal.
    if (bytes.size() + n > limit) {
      error = "the file is larger than " + std::to_string(limit) + " bytes";
      bytes.clear();
      return false;
    }
    bytes.insert(bytes.end(), block, block + n);
  }
  // A zero-byte read ends the loop on both end of file and error; ferror tells the two apart.
  if (std::ferror(file.get())) {
    error = "cannot read the file";
    return false;
  }
  return true;
}

bool writePieces(const std::filesystem::path& base, const Conversion& conversion, std::string& error) {
  for (const OutputPiece& piece : conversion.files) {
    // The suffix is appended to the text, not joined as a path: "a.btm" + ".png" gives
    // "a.btm.png".
    const std::filesystem::path destination = base.string() + piece.suffix;
    std::string why;
    // The first failure stops the loop, and pieces written before it stay on disk.
    if (!core::writeWholeFile(destination, piece.bytes, &why)) {
      error = "cannot write " + destination.string() + ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace zen::zenconv
