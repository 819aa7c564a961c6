#pragma once
// Planar bitmaps and palettes to PNG and GIMP palettes, and back.
//
// Export: a bitmap drawn through a palette becomes an indexed PNG whose
// colour table is the palette's third colours and whose pixels are the colour
// indices as they are, so an editor that keeps the indices keeps the pixel
// block; the whole game table rides along in a private chunk. A grey bitmap,
// or a palette bitmap whose file ends with its pixel block, becomes a grey
// PNG. Every further byte of a pixel up to the eighth is a plane of its own,
// a grey PNG (".plane2.png" to ".plane8.png"); everything else of the file
// (header, bytes past the eighth, the pixel block's surplus, the palette
// block as it is and what follows it) travels in a second private chunk
// (bitmap_rest.h), so that import gives back the very file, changed only
// where the pictures were edited. A palette becomes a 16 x 16 swatch (".swatch.png"), a GIMP
// palette of its third colours (".gpl") and one of its first and second
// colours (".first-second.gpl").
//
// Import: indexed PNG keeps its table, grey stays grey, RGB is mapped to a
// palette (the one given, or the picture's own by median cut).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "images/palette.h"

namespace zen::images {

core::Conversion bitmapToPng(std::span<const std::uint8_t> file);
core::Conversion paletteToStandard(std::span<const std::uint8_t> file, const std::string& paletteName);

struct PictureImportOptions {
  std::optional<images::PaletteTable> palette;  // --palette: RGB pictures are mapped to it
  bool dither = false;
  // The bitmap file the picture replaces, when known: what the picture lacks
  // of what export put in it (the file's rest, its game palette, further
  // planes) is taken from there, and colours outside its palette refuse the
  // picture instead of a new palette being made.
  std::span<const std::uint8_t> replaced;
};

// The suffix of plane `plane`'s picture (2 to 8): ".plane2.png".
std::string planeSuffix(std::uint32_t plane);

// The PNG files of planes 2, 3, ... (nothing for a plane without a file).
using PlanePngs = std::vector<std::optional<std::vector<std::uint8_t>>>;

// The planar bitmap for `png` (suffix "" in the result); `planes` are the
// PNGs of its further planes, each a grey picture of the same size.
core::Conversion pngToBitmap(std::span<const std::uint8_t> png, const PlanePngs& planes, const PictureImportOptions& options);

// The palette file for a GIMP palette of third colours and, when given, the
// one of first and second colours (first colours 0-255, then second colours).
// Without that second file the first and second colours equal the third.
core::Conversion gimpToPalette(std::span<const std::uint8_t> thirdColours,
                         std::optional<std::span<const std::uint8_t>> firstAndSecond);

}  // namespace zen::images
