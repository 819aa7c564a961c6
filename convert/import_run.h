#pragma once
// The import direction: standard files back to the game's formats, one file
// after another, into one output folder.
//
//   NAME.png  -> planar bitmap (NAME.plane2.png to NAME.plane8.png beside it are its further planes)
//   NAME.gpl  -> palette (NAME.first-second.gpl beside it: first and second colours)
//   NAME.wav  -> sound effect
//   any other -> mesh, through the model reader (NAME.mtl files are OBJ
//                companions and are passed over)
//
// The output keeps the name that export gave: "valley.btm.png" becomes
// "valley.btm"; a name without such an inner extension gets the format's
// own ("sky.png" becomes "sky.btm").

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "convert/export_run.h"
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

RunSummary runImport(const std::vector<std::string>& files, const ImportOptions& options);

}  // namespace zen::convert
