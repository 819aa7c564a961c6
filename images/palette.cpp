/*
 * Converts between the palette block's bytes and its in-memory form. readPalette takes the header
 * fields and passes the table to readPaletteTable, and appendPaletteBlock writes both back. toRgb
 * and toColourValue translate the 0x00BBGGRR value, and toRgb drops the top byte.
 */
#include "images/palette.h"

#include "core/byte_reader.h"
#include "core/little_endian.h"
#include "core/resource_header.h"

namespace zen::images {

using core::bytesAt;
using core::u32At;

bool Palette::hasPaletteHeader() const {
  // The header alone decides; whether the block was complete plays no part.
  return magic == core::kResourceMagic && classId == core::class_id::kPalette;
}

core::Rgb toRgb(ColourValue value) {
  // Example: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
  return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF),
          static_cast<std::uint8_t>((value >> 16) & 0xFF)};
}

ColourValue toColourValue(core::Rgb colour) {
  return static_cast<ColourValue>(colour.r) | (static_cast<ColourValue>(colour.g) << 8) |
         (static_cast<ColourValue>(colour.b) << 16);
}

PaletteTable readPaletteTable(std::span<const std::uint8_t> table) {
  PaletteTable entries{};
  for (std::size_t i = 0; i < kPaletteEntryCount; ++i) {
    // Entry i's three values lie at 12i, 12i + 4 and 12i + 8, so entry 255 starts at 3060.
    const std::uint64_t at = i * kPaletteEntrySize;
    entries[i] = {u32At(table, at), u32At(table, at + 4), u32At(table, at + 8)};
  }
  return entries;
}

Palette readPalette(std::span<const std::uint8_t> block) {
  Palette palette;
  palette.magic = u32At(block, palette_field::kMagic);
  palette.classId = u32At(block, palette_field::kClassId);
  palette.highestEntry = u32At(block, palette_field::kHighestEntry);
  palette.entries = readPaletteTable(bytesAt(block, kPaletteHeaderSize, kPaletteTableSize));
  // Judged by length only: any block of 3128 bytes or more counts as complete.
  palette.complete = block.size() >= kPaletteBlockSize;
  return palette;
}

std::array<core::Rgb, kPaletteEntryCount> thirdColours(const PaletteTable& entries) {
  std::array<core::Rgb, kPaletteEntryCount> colours{};
  for (std::size_t i = 0; i < kPaletteEntryCount; ++i) colours[i] = toRgb(entries[i].third);
  return colours;
}

std::array<core::Rgb, kPaletteEntryCount> greyRamp() {
  std::array<core::Rgb, kPaletteEntryCount> colours{};
  for (std::size_t i = 0; i < kPaletteEntryCount; ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    colours[i] = {level, level, level};
  }
  return colours;
}

void appendPaletteBlock(std::vector<std::uint8_t>& out, const PaletteTable& entries) {
  // 56 ÷ 4 gives fourteen fields; the offsets 0, 4 and 52 divided by 4 give indices 0, 1 and 13.
  std::array<std::uint32_t, kPaletteHeaderSize / 4> header{};  // unused fields stay 0
  header[palette_field::kMagic / 4] = core::kResourceMagic;
  header[palette_field::kClassId / 4] = core::class_id::kPalette;
  // This is always 255, so the header agrees with the 256 entries that follow.
  header[palette_field::kHighestEntry / 4] = kPaletteEntryCount - 1;
  for (std::uint32_t field : header) core::putU32le(out, field);
  for (const PaletteEntry& entry : entries) {
    core::putU32le(out, entry.first);
    core::putU32le(out, entry.second);
    core::putU32le(out, entry.third);
  }
}

std::vector<std::uint8_t> writePalette(const PaletteTable& entries) {
  std::vector<std::uint8_t> out;
  // The block is always 56 + 256 × 12 = 3128 bytes, so one reservation suffices.
  out.reserve(kPaletteBlockSize);
  appendPaletteBlock(out, entries);
  return out;
}

}  // namespace zen::images
