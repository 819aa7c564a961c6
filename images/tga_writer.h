#pragma once
// Uncompressed 24-bit TGA pictures, written from a plane of 8-bit values and
// the 256 colours those values stand for.
//
// Header (18 bytes, little-endian): no image ID, no colour map, image type 2
// (uncompressed true-colour), origin 0, width and height as u16, 24 bits per
// pixel, descriptor 0x20 (first pixel at the top left). The pixels follow at
// once as blue, green, red; no footer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <vector>

#include "core/ports/picture.h"

namespace zen::images {

inline constexpr std::size_t kTgaHeaderSize = 18;

// The header of a picture of `width` × `height`; only the low 16 bits of each fit.
std::array<std::uint8_t, kTgaHeaderSize> tgaHeader(std::uint32_t width, std::uint32_t height);

// Where a TGA writer puts its bytes; false when they could not be written.
using TgaSink = std::function<bool(std::span<const std::uint8_t>)>;

// Pixels converted per piece: small enough to stay in cache, large enough
// that the sink sees few calls (and the output helper takes each piece, of
// 384 KiB, without copying it).
inline constexpr std::size_t kTgaPiecePixels = std::size_t{1} << 17;

// Writes a TGA picture piece by piece: the header when made, then the pixels
// of each plane piece given to `write`.
class TgaWriter {
 public:
  TgaWriter(std::ostream& out, std::uint32_t width, std::uint32_t height, std::span<const core::Rgb, 256> colours);
  TgaWriter(TgaSink sink, std::uint32_t width, std::uint32_t height, std::span<const core::Rgb, 256> colours);

  // Appends every value of `plane` as the pixel colours[value]. Returns false once the sink has failed.
  bool write(std::span<const std::uint8_t> plane);

 private:
  TgaSink m_sink;
  bool m_ok = true;
  // Each value's three bytes in file order (blue, green, red) in the low
  // bytes of a word, so that a pixel is one four-byte store.
  std::array<std::uint32_t, 256> m_bgr;
  std::vector<std::uint8_t> m_buffer;
};

// Writes a whole picture: the header for `width` × `height` and every value
// of `plane` as a pixel. The pixel count follows the plane, not the size in
// the header. Returns false when the stream fails.
bool writeTga(std::ostream& out, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> plane,
              std::span<const core::Rgb, 256> colours);

}  // namespace zen::images
