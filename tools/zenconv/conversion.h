#pragma once
// What one conversion gives: the files to write (each named by what is
// appended to the output's base name) or the reason it failed.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zen::zenconv {

struct OutputPiece {
  std::string suffix;  // ".png", ".plane2.png", ...; empty for the base name itself
  std::vector<std::uint8_t> bytes;
};

struct Conversion {
  bool ok = false;
  std::string error;
  std::vector<OutputPiece> files;
  std::string note;  // something the user should know about a conversion that worked

  static Conversion failed(std::string why) { return {false, std::move(why), {}, {}}; }
};

// Reads the whole regular file at `path` into `bytes`, refusing files over
// `limit` bytes (and folders, and files that are not there) with a message.
bool readFileLimited(const std::filesystem::path& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes,
                     std::string& error);

// Writes every piece of `conversion` beside `base` (base + suffix) through the
// project's output file; false and the reason on the first failure.
bool writePieces(const std::filesystem::path& base, const Conversion& conversion, std::string& error);

}  // namespace zen::zenconv
