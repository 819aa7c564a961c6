#pragma once
// One standard file turned back into the game's format: what import does to
// each file it is given, and what the explorer's Replace does with a file
// the user picks for a member.
//
//   NAME.png  -> planar bitmap (NAME.plane2.png to NAME.plane8.png beside it are its further planes)
//   NAME.gpl  -> palette (NAME.first-second.gpl beside it: first and second colours)
//   NAME.wav  -> sound effect
//   any other -> mesh, through the model reader
// Planes, swatches, first-and-second palettes and OBJ materials are read
// with the file they belong to, and passed over on their own.
//
// The result keeps the name that export gave: "valley.btm.png" becomes
// "valley.btm"; a name without such an inner extension gets the format's
// own ("sky.png" becomes "sky.btm").

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "core/conversion.h"
#include "images/palette.h"

namespace zen::convert {

// The largest picture, palette or sound file read.
inline constexpr std::uint64_t kMaxImportFileSize = std::uint64_t{256} << 20;

struct ImportOptions {
  std::filesystem::path outputDir = ".";
  std::optional<images::PaletteTable> palette;  // --palette
  bool dither = false;                          // --dither
  bool amh = false;                             // --amh
};

struct ImportedFile {
  enum class Outcome { Converted, PassedOver, Failed };
  Outcome outcome = Outcome::Failed;
  std::string gameName;         // the game file's name: "valley.btm"
  core::Conversion conversion;  // Converted: the game file (one piece, suffix "")
  std::string why;              // PassedOver, Failed: in words for the user
};

// The name `file` becomes in the game's format ("valley.btm.png" gives
// "valley.btm"), or empty for a file read only with another.
std::string importedName(const std::filesystem::path& file, const ImportOptions& options);

// Converts `file`. `replaced`, when given, is the game file the result takes
// the place of (a member's decoded bytes): a picture whose editor dropped
// what export put in it takes the header, palette and planes from there.
ImportedFile importFile(const std::filesystem::path& file, const ImportOptions& options,
                        std::optional<std::span<const std::uint8_t>> replaced = std::nullopt);

}  // namespace zen::convert
