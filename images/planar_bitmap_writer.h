#pragma once
// Writing planar bitmaps and palette files, for building game folders and
// archives. The layout is the one planar_bitmap.h and palette.h describe.

#include <cstdint>
#include <optional>
#include <vector>

#include "images/palette.h"

namespace zen::images {

struct PlanarBitmapImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // width × height colour indices (grey levels without palette), rows top to bottom.
  std::vector<std::uint8_t> colourPlane;
  // Empty for a picture of one byte per pixel; otherwise width × height values,
  // stored as byte 1 of two-byte pixels.
  std::vector<std::uint8_t> secondPlane;
  // With a palette the file gets a palette block and format code 0; without
  // one it is a grey picture of format code 8 and ends after the pixel block.
  std::optional<PaletteTable> palette;
};

// The bytes of a planar bitmap file holding `image`. Throws
// std::invalid_argument when a plane does not hold width × height values and
// std::length_error when the pixel block would not fit its 32-bit size field.
std::vector<std::uint8_t> writePlanarBitmap(const PlanarBitmapImage& image);

}  // namespace zen::images
