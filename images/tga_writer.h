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
#include <ostream>
#include <span>
#include <vector>

#include "core/ports/picture.h"

namespace zen::images {

inline constexpr std::size_t kTgaHeaderSize = 18;

// The header of a picture of `width` × `height`; only the low 16 bits of each fit.
std::array<std::uint8_t, kTgaHeaderSize> tgaHeader(std::uint32_t width, std::uint32_t height);

// Writes a TGA picture piece by piece: the header when made, then the pixels
// of each plane piece given to `write`.
class TgaWriter {
 public:
  TgaWriter(std::ostream& out, std::uint32_t width, std::uint32_t height, std::span<const core::Rgb, 256> colours);

  // Appends every value of `plane` as the pixel colours[value]. Returns false once the stream has failed.
  bool write(std::span<const std::uint8_t> plane);

 private:
  std::ostream& m_out;
  std::array<std::array<char, 3>, 256> m_bgr;  // each value's three bytes in file order
  std::vector<char> m_buffer;
};

// Writes a whole picture: the header for `width` × `height` and every value
// of `plane` as a pixel. The pixel count follows the plane, not the size in
// the header. Returns false when the stream fails.
bool writeTga(std::ostream& out, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> plane,
              std::span<const core::Rgb, 256> colours);

}  // namespace zen::images
