#pragma once
// GIMP palette files (".gpl"), the text form in which image editors take a
// palette:
//
//   GIMP Palette
//   Name: terrain
//   Columns: 16
//   #
//   255 128   0	Index 1
//
// A colour line is three decimal components 0-255 separated by blanks, then
// an optional name. Lines starting with "#", "Name:" and "Columns:" and blank
// lines carry no colour.
//
// The game's palette file rides along in comment lines that start with
// kFileCommentPrefix and carry up to 64 of its bytes in hexadecimal, so that
// what a GIMP palette cannot hold (the header, the fourth byte of each
// colour) comes back on import. A last comment line (kFileCheckPrefix) gives
// the carried file's length and CRC-32, so that a lost or changed line is
// noticed; files written before it have none, and are taken as they are.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/ports/picture.h"

namespace zen::images {

struct NamedColour {
  core::Rgb colour;
  std::string name;
};

inline constexpr char kFileCommentPrefix[] = "# zenthar file: ";
inline constexpr char kFileCheckPrefix[] = "# zenthar file check: ";

// `file`, when not empty, goes into the comment lines.
std::string writeGimpPalette(const std::string& paletteName, std::span<const NamedColour> colours,
                             std::span<const std::uint8_t> file = {});

struct GimpPaletteReadResult {
  bool ok = false;
  std::string error;  // names the line, when the file was refused
  std::vector<core::Rgb> colours;
  // The file carried in comment lines; nothing when there is none or a line of it is damaged.
  std::optional<std::vector<std::uint8_t>> file;
  // The carried file did not match its check line (so `file` is nothing).
  bool fileDamaged = false;
};

// Reads at most `maxColours` colours; a file with more is refused, as is any
// line that is neither a colour nor one of the lines above.
GimpPaletteReadResult readGimpPalette(std::span<const std::uint8_t> file, std::size_t maxColours);

}  // namespace zen::images
