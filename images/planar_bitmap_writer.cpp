/*
 * Builds the bytes of a planar bitmap file: it checks that each plane holds width × height values,
 * chooses one byte per pixel without a second plane and two with one, fills the header's u32
 * fields, then interleaves the planes pixel by pixel and appends the palette block when a palette
 * is given.
 */
#include "images/planar_bitmap_writer.h"

#include <array>
#include <stdexcept>

#include "core/little_endian.h"
#include "core/resource_header.h"
#include "images/planar_bitmap.h"

namespace zen::images {

std::vector<std::uint8_t> writePlanarBitmap(const PlanarBitmapImage& image) {
  // Taken in 64 bits, so two 32-bit sides cannot overflow the product.
  const std::uint64_t pixelCount = std::uint64_t{image.width} * image.height;
  if (image.colourPlane.size() != pixelCount)
    throw std::invalid_argument("planar bitmap: the colour plane does not hold width x height values");
  if (!image.secondPlane.empty() && image.secondPlane.size() != pixelCount)
    throw std::invalid_argument("planar bitmap: the second plane does not hold width x height values");
  const std::uint32_t bytesPerPixel = image.secondPlane.empty() ? 1 : 2;
  // Example: 65536 × 32768 two-byte pixels give 2^32 bytes, one past UINT32_MAX, so the next line
  // throws.
  const std::uint64_t dataSize = pixelCount * bytesPerPixel;
  if (dataSize > UINT32_MAX) throw std::length_error("planar bitmap: pixel block larger than 4 GiB");

  // Each field is one u32, so a field's byte offset divided by 4 is its index here.
  std::array<std::uint32_t, kBitmapHeaderSize / 4> header{};  // unused fields stay 0
  header[bitmap_field::kMagic / 4] = core::kResourceMagic;
  header[bitmap_field::kClassId / 4] = core::class_id::kPlanarBitmap;
  header[bitmap_field::kFormatCode / 4] = image.palette ? 0 : kGreyFormatCode;
  header[bitmap_field::kWidth / 4] = image.width;
  header[bitmap_field::kHeight / 4] = image.height;
  header[bitmap_field::kBytesPerPixel / 4] = bytesPerPixel;
  header[bitmap_field::kDataSize / 4] = static_cast<std::uint32_t>(dataSize);

  std::vector<std::uint8_t> out;
  out.reserve(kBitmapHeaderSize + dataSize + (image.palette ? kPaletteBlockSize : 0));
  // Fourteen little-endian words make up the 56-byte header, written before any pixel.
  for (std::uint32_t field : header) core::putU32le(out, field);
  for (std::size_t i = 0; i < image.colourPlane.size(); ++i) {
    out.push_back(image.colourPlane[i]);
    if (bytesPerPixel == 2) out.push_back(image.secondPlane[i]);
  }
  if (image.palette) appendPaletteBlock(out, *image.palette);
  return out;
}

}  // namespace zen::images
