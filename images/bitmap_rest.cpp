/*
 * Splits a planar bitmap chunk into its stored header and three byte runs, and joins them back in
 * the same order. decodeBitmapRest copies the header, works out from its width, height, pixel step
 * and data size how many later and surplus bytes follow, and keeps whatever remains as the after
 * bytes. encodeBitmapRest simply concatenates header, laterBytes, surplus and after.
 */
#include "images/bitmap_rest.h"

#include <algorithm>

#include "core/little_endian.h"

namespace zen::images {

namespace {

// Pixel bytes the header's picture takes, and how many of them are past the plane pictures.
struct PixelBytes {
  std::uint64_t all = 0;
  std::uint64_t later = 0;
};

// Width times height is taken in 64 bits. For example, a 4 x 2 picture with step 10 gives all 80
// and later 16, while a step of 8 or less gives later 0.
PixelBytes pixelBytesOf(const BitmapRest& rest) {
  const std::uint64_t pixels = std::uint64_t{rest.width()} * rest.height();
  const std::uint32_t step = rest.pixelStep();
  return {pixels * step, step > kPlanePictures ? pixels * (step - kPlanePictures) : 0};
}

}  // namespace

// The offset must leave four bytes inside the header; the word is read little-endian.
std::uint32_t BitmapRest::field(std::size_t offset) const { return core::readU32le(header.data() + offset); }

// Writes the low byte first, as field reads it.
void BitmapRest::setField(std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) header[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t BitmapRest::pixelStep() const { return pixelStepOf(field(images::bitmap_field::kBytesPerPixel)); }

std::vector<std::uint8_t> encodeBitmapRest(const BitmapRest& rest) {
  std::vector<std::uint8_t> out(rest.header.begin(), rest.header.end());
  out.insert(out.end(), rest.laterBytes.begin(), rest.laterBytes.end());
  out.insert(out.end(), rest.surplus.begin(), rest.surplus.end());
  out.insert(out.end(), rest.after.begin(), rest.after.end());
  return out;
}

std::optional<BitmapRest> decodeBitmapRest(std::span<const std::uint8_t> chunk) {
  if (chunk.size() < images::kBitmapHeaderSize) return std::nullopt;
  BitmapRest rest;
  std::copy_n(chunk.begin(), images::kBitmapHeaderSize, rest.header.begin());
  if (!images::readBitmapHeader(chunk).isPlanarBitmap()) return std::nullopt;
  const PixelBytes bytes = pixelBytesOf(rest);
  // A data size at or under the picture's own bytes gives no surplus rather than a failure.
  const std::uint64_t surplus = rest.dataSize() > bytes.all ? rest.dataSize() - bytes.all : 0;
  std::span<const std::uint8_t> left = chunk.subspan(images::kBitmapHeaderSize);
  // Later and surplus bytes must both fit after the header, or the chunk gives nothing. Whatever
  // is left past them, possibly nothing, becomes after.
  if (bytes.later + surplus > left.size()) return std::nullopt;
  rest.laterBytes.assign(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(bytes.later));
  left = left.subspan(static_cast<std::size_t>(bytes.later));
  rest.surplus.assign(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(surplus));
  left = left.subspan(static_cast<std::size_t>(surplus));
  rest.after.assign(left.begin(), left.end());
  return rest;
}

}  // namespace zen::images
