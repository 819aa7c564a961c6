#pragma once
// What a planar bitmap file holds besides the pictures of its planes and the
// colours of its palette: the rest that travels in a PNG's private chunk
// ("zbRs") so that import gives back the file it came from.
//
// Chunk layout (S = the pixel step, the bytes-per-pixel field or 1 when it
// is 0; W, H, D = width, height and data size of the stored header):
//   56 bytes            the bitmap header as the file holds it
//   W x H x (S - 8)     bytes 9 and later of every pixel, pixel after pixel
//                       (when S is above kPlanePictures)
//   D - W x H x S       the pixel block's bytes past the picture's pixels
//                       (when D is the larger)
//   the rest            everything after the pixel block: the palette block,
//                       and whatever follows it
// The planes themselves (bytes 1 to 8 of a pixel) are pictures of their own.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "images/planar_bitmap.h"

namespace zen::images {

// Bytes of a pixel that become pictures: the colour plane and planes 2 to 8.
inline constexpr std::uint32_t kPlanePictures = 8;
// The largest pixel block (width x height x bytes per pixel) converted
// either way: a header may claim far more than its file holds.
inline constexpr std::uint64_t kMaxPixelBlock = std::uint64_t{1} << 28;

struct BitmapRest {
  std::array<std::uint8_t, images::kBitmapHeaderSize> header{};
  std::vector<std::uint8_t> laterBytes;  // bytes past the plane pictures, pixel after pixel
  std::vector<std::uint8_t> surplus;     // pixel block bytes past the picture
  std::vector<std::uint8_t> after;       // everything after the pixel block

  std::uint32_t field(std::size_t offset) const;
  void setField(std::size_t offset, std::uint32_t value);
  std::uint32_t width() const { return field(images::bitmap_field::kWidth); }
  std::uint32_t height() const { return field(images::bitmap_field::kHeight); }
  std::uint32_t dataSize() const { return field(images::bitmap_field::kDataSize); }
  // Bytes from one pixel to the next: the bytes-per-pixel field, 1 for 0.
  std::uint32_t pixelStep() const;
};

// The bytes each pixel takes in the pixel block, for a header's field.
inline std::uint32_t pixelStepOf(std::uint32_t bytesPerPixel) { return bytesPerPixel == 0 ? 1 : bytesPerPixel; }

std::vector<std::uint8_t> encodeBitmapRest(const BitmapRest& rest);

// The rest in `chunk`; nothing when the chunk does not hold a planar bitmap
// header and the lengths that header implies.
std::optional<BitmapRest> decodeBitmapRest(std::span<const std::uint8_t> chunk);

}  // namespace zen::images
