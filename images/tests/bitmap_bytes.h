#pragma once
// Planar bitmap files built byte by byte for tests, with any header values,
// so that damaged and unusual files can be made without the writer.

#include <cstdint>
#include <vector>

#include "core/little_endian.h"
#include "core/resource_header.h"

namespace zen::images::testing {

struct RawBitmap {
  std::uint32_t magic = core::kResourceMagic;
  std::uint32_t classId = core::class_id::kPlanarBitmap;
  std::uint32_t formatCode = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bytesPerPixel = 1;
  std::uint32_t dataSize = 0;  // not necessarily pixels.size()
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> tail;  // whatever follows the pixel bytes
};

inline std::vector<std::uint8_t> rawBitmap(const RawBitmap& b) {
  const std::uint32_t fields[14] = {b.magic, b.classId, 0,        0, 0, 0, 0, b.formatCode, 0,
                                    b.width, b.height, b.bytesPerPixel, b.dataSize, 0};
  std::vector<std::uint8_t> out;
  for (std::uint32_t f : fields) core::putU32le(out, f);
  out.insert(out.end(), b.pixels.begin(), b.pixels.end());
  out.insert(out.end(), b.tail.begin(), b.tail.end());
  return out;
}

// A palette block whose third colour of entry i is `third(i)`; first and
// second colours differ from it so that using the wrong one shows.
template <typename Third>
std::vector<std::uint8_t> rawPaletteBlock(Third third, std::uint32_t classId = core::class_id::kPalette) {
  std::vector<std::uint8_t> out;
  const std::uint32_t header[14] = {core::kResourceMagic, classId, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255};
  for (std::uint32_t f : header) core::putU32le(out, f);
  for (std::uint32_t i = 0; i < 256; ++i) {
    core::putU32le(out, 0x00111111);
    core::putU32le(out, 0x00222222);
    core::putU32le(out, third(i));
  }
  return out;
}

}  // namespace zen::images::testing
