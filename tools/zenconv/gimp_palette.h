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

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/ports/picture.h"

namespace zen::zenconv {

struct NamedColour {
  core::Rgb colour;
  std::string name;
};

std::string writeGimpPalette(const std::string& paletteName, std::span<const NamedColour> colours);

struct GimpPaletteReadResult {
  bool ok = false;
  std::string error;  // names the line, when the file was refused
  std::vector<core::Rgb> colours;
};

// Reads at most `maxColours` colours; a file with more is refused, as is any
// line that is neither a colour nor one of the lines above.
GimpPaletteReadResult readGimpPalette(std::span<const std::uint8_t> file, std::size_t maxColours);

}  // namespace zen::zenconv
