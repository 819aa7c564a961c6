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

#include "core/ports/picture.h"

namespace zen::images {

inline constexpr std::size_t kTgaHeaderSize = 18;

// The header of a picture of `width` × `height`; only the low 16 bits of each fit.
std::array<std::uint8_t, kTgaHeaderSize> tgaHeader(std::uint32_t width, std::uint32_t height);

// Writes every value of `plane` as the pixel colours[value], in order, after
// the header for `width` × `height`. The pixel count follows the plane, not
// the size in the header. Returns false when the stream fails.
bool writeTga(std::ostream& out, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> plane,
              std::span<const core::Rgb, 256> colours);

}  // namespace zen::images
