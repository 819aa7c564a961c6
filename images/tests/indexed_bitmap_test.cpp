/*
 * Tests IndexedBitmap, a picture of one byte per pixel drawn through a 256-entry colour table.
 * Each entry holds red in the low byte, then green, then blue, with the top byte ignored. It
 * covers creation limits, row pitch, painting, the colour-table effects and HLSToRGB.
 */
#include "images/indexed_bitmap.h"

#include <gtest/gtest.h>

namespace zen::images {
namespace {

using core::Rgb;

TEST(IndexedBitmap, CreateGivesZeroPixelsAndTheGreyRamp) {
  IndexedBitmap dib;
  ASSERT_TRUE(dib.Create(3, 2));
  EXPECT_EQ(dib.pixels().size(), 6u);
  EXPECT_EQ(dib.Color(0), 0);
  // A new table is a grey ramp, so entry 200 is 0xC8 in each channel.
  EXPECT_EQ(dib.Color(200), 0x00C8C8C8);
  // Zero or negative sides and 16384 × 8192 are refused, and a failed Create leaves no bitmap
  // behind.
  for (const auto& [w, h] : {std::pair{0, 1}, std::pair{1, -1}, std::pair{1 << 14, 1 << 13}}) {
    EXPECT_FALSE(dib.Create(w, h)) << w << "x" << h;
    EXPECT_FALSE(dib.exists());
    EXPECT_EQ(dib.width(), 0);
  }
}

TEST(IndexedBitmap, RowPitchIsTheWidthRoundedUpToFourBytes) {
  for (const auto& [width, pitch] : {std::pair{1, 4}, {3, 4}, {4, 4}, {5, 8}, {70, 72}}) {
    IndexedBitmap dib;
    ASSERT_TRUE(dib.Create(width, 1));
    EXPECT_EQ(dib.BytesPerScanLine(), pitch) << width;
  }
}

TEST(IndexedBitmap, PaintPictureDrawsThroughTheColourTable) {
  IndexedBitmap dib;
  ASSERT_TRUE(dib.Create(2, 2));
  const std::uint8_t indices[] = {1, 2, 2, 1};
  std::copy(std::begin(indices), std::end(indices), dib.pixels().begin());
  dib.Color(1, 0xFF332211);  // the top byte plays no part
  dib.Color(2, 0x00000080);
  dib.Color(256, 0x00FFFFFF);  // no such entry: ignored
  EXPECT_EQ(dib.Color(1), 0x00332211);
  // Indices outside 0 to 255 read as -1.
  EXPECT_EQ(dib.Color(-1), -1);
  EXPECT_EQ(dib.Color(256), -1);
  core::MemoryPicture picture(3, 2);
  dib.PaintPicture(picture);
  EXPECT_EQ(picture.pixel(0, 0), (Rgb{0x11, 0x22, 0x33}));
  EXPECT_EQ(picture.pixel(1, 0), (Rgb{0x80, 0, 0}));
  EXPECT_EQ(picture.pixel(0, 1), (Rgb{0x80, 0, 0}));
  // The picture is wider than the bitmap, and pixels outside it keep their zero colour.
  EXPECT_EQ(picture.pixel(2, 1), Rgb{});  // outside the bitmap
}

// Colour-table effects, entry by entry: (before, after).
struct EffectCase {
  const char* name;
  void (*apply)(IndexedBitmap&);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
};

TEST(IndexedBitmap, ColourTableEffects) {
  // Fade scales each channel by its argument over 255, keeps the whole part and clamps to 0 to
  // 255: at 128, 0x80 gives 0x40 and 0x01 gives 0. AdjustLightness(200) takes 0x40 to 0x80 and red
  // 0x7F to 0xFE, and leaves white at 0xFF. In GrayScale, pure red 255 gives 255·222/1000 = 56.61,
  // which becomes 57 (0x39).
  const EffectCase cases[] = {
      {"Fade 128", [](IndexedBitmap& d) { d.Fade(128); }, {{0x00FF8001, 0x00804000}, {0x00FFFFFF, 0x00808080}}},
      {"Fade 510 stays within 255", [](IndexedBitmap& d) { d.Fade(510); }, {{0x00FF4001, 0x00FF8002}}},
      {"Fade -1 stays at 0", [](IndexedBitmap& d) { d.Fade(-1); }, {{0x00FF4001, 0x00000000}}},
      {"Invert", [](IndexedBitmap& d) { d.Invert(); }, {{0x00FF8001, 0x00007FFE}}},
      // 1·222 + 18·71 = 1500 and 2·222 + 707 + 19·71 = 2500: halves go to the even neighbour.
      {"GrayScale", [](IndexedBitmap& d) { d.GrayScale(); },
       {{0x00120001, 0x00020202}, {0x00130102, 0x00020202}, {0x000000FF, 0x00393939}, {0x00FFFFFF, 0x00FFFFFF}}},
      {"AdjustLightness 100 keeps colours", [](IndexedBitmap& d) { d.AdjustLightness(100); },
       {{0x00336699, 0x00336699}, {0x00808080, 0x00808080}, {0x000000FF, 0x000000FF}}},
      {"AdjustLightness 0 gives black", [](IndexedBitmap& d) { d.AdjustLightness(0); }, {{0x00336699, 0}}},
      {"AdjustLightness 200", [](IndexedBitmap& d) { d.AdjustLightness(200); },
       {{0x00404040, 0x00808080}, {0x0000007F, 0x000000FE}, {0x00FFFFFF, 0x00FFFFFF}}},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.name);
    IndexedBitmap dib;
    for (std::size_t i = 0; i < c.entries.size(); ++i) dib.Color(static_cast<int>(i), c.entries[i].first);
    c.apply(dib);
    for (std::size_t i = 0; i < c.entries.size(); ++i)
      EXPECT_EQ(static_cast<std::uint32_t>(dib.Color(static_cast<int>(i))), c.entries[i].second) << i;
  }
}

TEST(IndexedBitmap, CopyPaletteTakesTheOtherColourTable) {
  IndexedBitmap a, b;
  ASSERT_TRUE(b.Create(1, 1));
  b.Color(5, 0x00ABCDEF);
  a.CopyPalette(b);
  EXPECT_EQ(a.Color(5), 0x00ABCDEF);
  // Entries that b did not set come over as its grey ramp.
  EXPECT_EQ(a.Color(6), 0x00060606);
}

TEST(IndexedBitmap, HlsToRgb) {
  // Hue is in degrees, and lightness and saturation run from 0 to 1. Lightness 0.25 gives 127.5
  // for blue, which comes out as 128, and saturation 0 gives grey.
  EXPECT_EQ(HLSToRGB(0, 0.5, 1), (Rgb{255, 0, 0}));
  EXPECT_EQ(HLSToRGB(120, 0.5, 1), (Rgb{0, 255, 0}));
  EXPECT_EQ(HLSToRGB(240, 0.25, 1), (Rgb{0, 0, 128}));
  EXPECT_EQ(HLSToRGB(-120, 0.5, 1), (Rgb{0, 0, 255}));  // hue wraps around
  EXPECT_EQ(HLSToRGB(60, 0.5, 0), (Rgb{128, 128, 128}));
}

}  // namespace
}  // namespace zen::images
