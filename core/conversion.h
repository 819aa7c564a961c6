#pragma once
// What one conversion of a file gives: the files to write (each named by
// what is appended to the output's base name) or the reason it failed. The
// picture, sound and model conversions all answer with it; the export and
// import runs write it (convert/conversion_output.h).

#include <cstdint>
#include <string>
#include <vector>

namespace zen::core {

struct OutputPiece {
  std::string suffix;  // ".png", ".plane2.png", ...; empty for the base name itself
  std::vector<std::uint8_t> bytes;
};

struct Conversion {
  bool ok = false;
  std::string error;
  std::vector<OutputPiece> files;
  std::string note;  // something the user should know about a conversion that worked
  // Pieces an earlier conversion of the resource may have written and this
  // one does not (a plane the picture no longer has): removed once the
  // pieces are in place, so that no stale piece is read with them.
  std::vector<std::string> stale;

  static Conversion failed(std::string why) { return {false, std::move(why), {}, {}, {}}; }
  static Conversion succeeded(std::vector<OutputPiece> files, std::string note = {}) {
    return {true, {}, std::move(files), std::move(note), {}};
  }
};

}  // namespace zen::core
