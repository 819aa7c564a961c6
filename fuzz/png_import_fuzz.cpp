// Any bytes as a PNG picture to import: read with its limits, then made a
// planar bitmap (RGB pictures go through the median cut and the mapping),
// the same bytes also standing in for the second plane.

#include "tools/zenconv/picture_conversion.h"
#include "tools/zenconv/png_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const zen::zenconv::PngReadResult read = zen::zenconv::decodePng(bytes);
  if (read.ok && read.picture.pixels.size() <= (1u << 16)) {
    (void)zen::zenconv::pngToBitmap(bytes, std::nullopt, {});
    (void)zen::zenconv::pngToBitmap(bytes, bytes, {std::nullopt, true});
  }
  return 0;
}
