// Any bytes as a PNG picture to import: read with its limits, then made a
// planar bitmap (RGB pictures go through the median cut and the mapping),
// the same bytes also standing in for the second plane.
//
// The reader refuses a chunk whose CRC does not match, which would stop
// almost every mutation at the first chunk; the input's chunk CRCs are
// therefore set right before it is read, so that mutations reach what the
// chunks say.

#include <zlib.h>

#include <vector>

#include "images/picture_conversion.h"
#include "images/planar_bitmap_writer.h"
#include "images/png_image.h"

namespace {

std::uint32_t bigEndian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Rewrites the CRC of every whole chunk after the 8-byte signature.
void fixChunkCrcs(std::vector<std::uint8_t>& png) {
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint64_t length = bigEndian(&png[at]);
    if (length > png.size() - at - 12) break;
    const std::size_t crcAt = at + 8 + static_cast<std::size_t>(length);
    const auto crc = static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), &png[at + 4], static_cast<uInt>(length + 4)));
    for (int i = 0; i < 4; ++i) png[crcAt + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at = crcAt + 4;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> png(data, data + size);
  fixChunkCrcs(png);
  const std::span<const std::uint8_t> bytes(png);
  const zen::images::PngReadResult read = zen::images::decodePng(bytes);
  if (read.ok && read.picture.pixels.size() <= (1u << 16)) {
    (void)zen::images::pngToBitmap(bytes, {}, {});
    (void)zen::images::pngToBitmap(bytes, {png, std::nullopt, png}, {std::nullopt, true, {}});
    // Replacing a bitmap of its size and its colours, which gives what the
    // picture lacks; and the input itself standing in for that bitmap.
    zen::images::PlanarBitmapImage replaced;
    replaced.width = read.picture.width;
    replaced.height = read.picture.height;
    replaced.colourPlane.assign(std::size_t{read.picture.width} * read.picture.height, 1);
    zen::images::PaletteTable table{};
    for (std::size_t i = 0; i < read.picture.palette.size() && i < table.size(); ++i)
      table[i].third = zen::images::toColourValue(read.picture.palette[i]);
    replaced.palette = table;
    const std::vector<std::uint8_t> bitmap = zen::images::writePlanarBitmap(replaced);
    (void)zen::images::pngToBitmap(bytes, {}, {std::nullopt, false, bitmap});
    (void)zen::images::pngToBitmap(bytes, {}, {std::nullopt, false, bytes});
  }
  return 0;
}
