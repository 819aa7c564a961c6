#pragma once
// PNG pictures in memory, written and read with libpng: the standard side of
// the planar bitmap and the palette.
//
// Three kinds of picture come and go: indexed (one colour index per pixel and
// a table of up to 256 colours), grey (one level per pixel) and RGB (three
// bytes per pixel). Reading brings every PNG to one of them: smaller bit
// depths are widened to 8 bits, 16-bit samples cut to their high byte, alpha
// dropped. A picture larger than kMaxPicturePixels (picture_limits.h) is
// refused before its pixels are allocated; so is one with a side over kMaxPngSide (libpng's own check,
// run on the header).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/ports/picture.h"
#include "images/picture_limits.h"

namespace zen::images {

// A picture of one row (or one column) may be as long as the pixel limit.
inline constexpr std::uint32_t kMaxPngSide = static_cast<std::uint32_t>(kMaxPicturePixels);

enum class PngKind { Indexed, Grey, Rgb };

struct PngPicture {
  PngKind kind = PngKind::Grey;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Rows top to bottom: one byte per pixel (Indexed, Grey) or three (Rgb).
  std::vector<std::uint8_t> pixels;
  // The colour table of an indexed picture, palette.size() <= 256.
  std::vector<core::Rgb> palette;
  // The game's whole palette table (first, second and third colours of 256
  // entries, 3072 bytes) in the private chunk "zpLt", so that what a PNG
  // palette cannot hold comes back too; empty when there is none.
  std::vector<std::uint8_t> gameTable;
  // Everything of a planar bitmap file that the pictures do not show, in the
  // private chunk "zbRs" (bitmap_rest.h gives its layout); empty when there is none.
  // Beside it, "zbCk" holds its length and CRC-32 (both u32, little-endian):
  // a rest that does not match them is not taken (restDamaged). Files
  // written before the check have none, and their rest is taken as it is.
  std::vector<std::uint8_t> bitmapRest;
  bool restDamaged = false;
};

// The private chunk's name and length.
inline constexpr char kGameTableChunk[] = "zpLt";
inline constexpr std::size_t kGameTableSize = 3072;
inline constexpr char kBitmapRestChunk[] = "zbRs";
inline constexpr char kBitmapRestCheckChunk[] = "zbCk";

// The PNG file of `picture`. Throws std::invalid_argument for a picture whose
// pixels do not match its size, or an indexed one without 1 to 256 colours.
std::vector<std::uint8_t> encodePng(const PngPicture& picture);

struct PngReadResult {
  bool ok = false;
  std::string error;  // why the file was refused, when it was
  PngPicture picture;
};

PngReadResult decodePng(std::span<const std::uint8_t> file);

}  // namespace zen::images
