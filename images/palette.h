#pragma once
// The palette block: 256 colour entries behind a 56-byte header. It stands on
// its own as a palette file (".plt") and follows the pixel block of a planar
// bitmap drawn through a palette.
//
// Layout (little-endian):
//   0   56    header: fourteen u32; magic at 0, class identifier at 4,
//             highest entry at 52, the other fields unused
//   56  3072  table: 256 entries of three u32 colour values (first, second,
//             third colour), each laid out 0x00BBGGRR
//
// Format notes: planar bitmaps are drawn in the third colour of each entry;
// the first and second colours only show in the palette's own view. The top
// byte of a colour value plays no part in the colour. The highest entry field
// would size a larger table, but exactly 256 entries are ever stored or read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/ports/picture.h"

namespace zen::images {

inline constexpr std::size_t kPaletteHeaderSize = 56;
inline constexpr std::size_t kPaletteEntryCount = 256;
inline constexpr std::size_t kPaletteEntrySize = 12;
inline constexpr std::size_t kPaletteTableSize = kPaletteEntryCount * kPaletteEntrySize;  // 3072
inline constexpr std::size_t kPaletteBlockSize = kPaletteHeaderSize + kPaletteTableSize;  // 3128

// Field offsets inside the palette header.
namespace palette_field {
inline constexpr std::size_t kMagic = 0;
inline constexpr std::size_t kClassId = 4;
inline constexpr std::size_t kHighestEntry = 52;
}  // namespace palette_field

// A colour value as the game stores it: 0x00BBGGRR.
using ColourValue = std::uint32_t;

struct PaletteEntry {
  ColourValue first = 0;
  ColourValue second = 0;
  ColourValue third = 0;  // the colour planar bitmaps are drawn in
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

using PaletteTable = std::array<PaletteEntry, kPaletteEntryCount>;

struct Palette {
  std::uint32_t magic = 0;
  std::uint32_t classId = 0;
  std::uint32_t highestEntry = 0;
  PaletteTable entries{};
  // All 3128 bytes of the block were there; entries the data did not reach are 0 (black).
  bool complete = false;

  // The header names a palette resource (the resource magic and the palette class).
  bool hasPaletteHeader() const;
};

core::Rgb toRgb(ColourValue value);
ColourValue toColourValue(core::Rgb colour);

// Reads a palette block whose header starts at `block[0]`; bytes beyond the
// end of `block` read as 0.
Palette readPalette(std::span<const std::uint8_t> block);

// Reads only the 3072-byte table that starts at `table[0]`, as the bitmap
// converter does without looking at the header before it.
PaletteTable readPaletteTable(std::span<const std::uint8_t> table);

// The third colours of `entries` as the 256 colours of a picture.
std::array<core::Rgb, kPaletteEntryCount> thirdColours(const PaletteTable& entries);

// The 256-level grey ramp used for pictures without palette: value i is (i, i, i).
std::array<core::Rgb, kPaletteEntryCount> greyRamp();

// Appends a whole palette block (header with the resource magic, the palette
// class and highest entry 255, then the table) to `out`.
void appendPaletteBlock(std::vector<std::uint8_t>& out, const PaletteTable& entries);

// The bytes of a stand-alone palette file (".plt") holding `entries`.
std::vector<std::uint8_t> writePalette(const PaletteTable& entries);

}  // namespace zen::images
