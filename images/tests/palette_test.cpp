/*
 * Checks that palette blocks read and write back byte for byte. readPalette gives the header
 * fields, a flag for whole data, the highest entry and a table of 256 entries of three colour
 * values. writePalette rebuilds a whole block from the table alone, and toRgb and toColourValue
 * convert single colours.
 */
#include "images/palette.h"

#include <gtest/gtest.h>

#include "core/resource_header.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::images {
namespace {

TEST(Palette, WriterReproducesTheFixtureFromItsEntries) {
  const auto bytes = testsupport::readFile(testsupport::fixture("game/rose.plt"));
  const Palette palette = readPalette(bytes);
  EXPECT_TRUE(palette.complete);
  EXPECT_TRUE(palette.hasPaletteHeader());
  EXPECT_EQ(palette.highestEntry, 255u);
  // The three colours of an entry are read apart.
  EXPECT_NE(palette.entries[0].first, palette.entries[0].second);
  EXPECT_NE(palette.entries[0].second, palette.entries[0].third);
  EXPECT_EQ(palette.entries[0].first, 0x00D4D3CDu);
  // The header is written from the entries alone, yet the bytes must equal the fixture's.
  EXPECT_EQ(writePalette(palette.entries), bytes);
}

TEST(Palette, RoundTripKeepsEveryColourValue) {
  PaletteTable entries{};
  // The three colours of each entry differ, so swapped colours or a lost top byte would show;
  // entry 2 is {0x020202, 0xFF000002, 0x20080}.
  for (std::uint32_t i = 0; i < 256; ++i) entries[i] = {i * 0x010101u, 0xFF000000u | i, (i << 16) | 0x80};
  const auto bytes = writePalette(entries);
  ASSERT_EQ(bytes.size(), kPaletteBlockSize);
  const Palette palette = readPalette(bytes);
  EXPECT_EQ(palette.magic, core::kResourceMagic);
  EXPECT_EQ(palette.classId, core::class_id::kPalette);
  EXPECT_EQ(palette.entries, entries);
}

TEST(Palette, EntriesBeyondTheEndOfTheDataAreBlack) {
  PaletteTable entries{};
  entries.fill({0x00010203, 0x00040506, 0x00070809});
  auto bytes = writePalette(entries);
  bytes.resize(kPaletteHeaderSize + 2 * kPaletteEntrySize + 8);  // entry 2 lacks its third colour
  const Palette palette = readPalette(bytes);
  EXPECT_FALSE(palette.complete);
  EXPECT_EQ(palette.entries[1], entries[1]);
  EXPECT_EQ(palette.entries[2], (PaletteEntry{0x00010203, 0x00040506, 0}));
  EXPECT_EQ(palette.entries[255], PaletteEntry{});
}

TEST(Palette, ColourValuesAreRedGreenBlueFromTheLowByteUp) {
  // The top byte 0xAB is dropped and red comes from the low byte.
  EXPECT_EQ(toRgb(0xAB332211), (core::Rgb{0x11, 0x22, 0x33}));
  EXPECT_EQ(toColourValue({0x11, 0x22, 0x33}), 0x00332211u);
}

}  // namespace
}  // namespace zen::images
