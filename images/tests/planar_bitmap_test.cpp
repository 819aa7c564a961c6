#include "images/planar_bitmap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "images/tests/bitmap_bytes.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::images {
namespace {

using testing::RawBitmap;
using testing::rawBitmap;
using testing::rawPaletteBlock;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Eq;

constexpr core::Rgb kBlack{0, 0, 0};

// Third colour of entry i in the test palettes: red i, green 255 - i, blue 7.
std::uint32_t testColour(std::uint32_t i) { return i | ((255 - i) << 8) | (7u << 16); }
core::Rgb testRgb(std::uint8_t i) { return {i, static_cast<std::uint8_t>(255 - i), 7}; }

PlanarBitmap readOk(const std::vector<std::uint8_t>& file, const ReadOptions& options) {
  BitmapReadResult result = readPlanarBitmap(file, options);
  EXPECT_EQ(result.status, ReadStatus::Ok);
  return result.bitmap;
}

TEST(PlanarBitmap, RefusesFilesThatAreNoPlanarBitmap) {
  RawBitmap wrongMagic{.magic = 0x6E72, .width = 1, .height = 1, .dataSize = 1, .pixels = {1}};
  RawBitmap paletteClass{.classId = core::class_id::kPalette, .width = 1, .height = 1, .dataSize = 1, .pixels = {1}};
  for (const auto& file : {rawBitmap(wrongMagic), rawBitmap(paletteClass), std::vector<std::uint8_t>{},
                           std::vector<std::uint8_t>{0x71, 0x6E, 0, 0, 0x50}})
    for (const ReadOptions& options : {kExplorerReading, kConverterReading})
      EXPECT_EQ(readPlanarBitmap(file, options).status, ReadStatus::NotPlanarBitmap);
}

TEST(PlanarBitmap, TwoBytePixelsSplitIntoColourAndSecondPlane) {
  // 3 x 1 pixels of two bytes, with a palette block.
  const auto file = rawBitmap({.width = 3, .height = 1, .bytesPerPixel = 2, .dataSize = 6,
                               .pixels = {10, 200, 11, 201, 12, 202}, .tail = rawPaletteBlock(testColour)});
  for (const ReadOptions& options : {kExplorerReading, kConverterReading}) {
    const PlanarBitmap bitmap = readOk(file, options);
    EXPECT_TRUE(bitmap.hasPalette);
    EXPECT_THAT(bitmap.colourPlane, ElementsAre(10, 11, 12));
    EXPECT_THAT(bitmap.secondPlane, ElementsAre(200, 201, 202));
    EXPECT_EQ(bitmap.colours[10], testRgb(10));  // the third colour of the entry
    EXPECT_EQ(bitmap.colours[255], testRgb(255));
  }
}

TEST(PlanarBitmap, BytesAfterTheSecondOfAPixelAreSkipped) {
  const auto file = rawBitmap({.formatCode = kGreyFormatCode, .width = 2, .height = 1, .bytesPerPixel = 4,
                               .dataSize = 8, .pixels = {1, 2, 3, 4, 5, 6, 7, 8}});
  for (const ReadOptions& options : {kExplorerReading, kConverterReading}) {
    const PlanarBitmap bitmap = readOk(file, options);
    EXPECT_THAT(bitmap.colourPlane, ElementsAre(1, 5));
    EXPECT_THAT(bitmap.secondPlane, ElementsAre(2, 6));
  }
}

TEST(PlanarBitmap, OneBytePixelsHaveNoSecondPlane) {
  const auto file = rawBitmap({.formatCode = kGreyFormatCode, .width = 2, .height = 2, .dataSize = 4,
                               .pixels = {0, 64, 128, 255}});
  for (const ReadOptions& options : {kExplorerReading, kConverterReading}) {
    const PlanarBitmap bitmap = readOk(file, options);
    EXPECT_FALSE(bitmap.hasPalette);
    EXPECT_THAT(bitmap.colourPlane, ElementsAre(0, 64, 128, 255));
    EXPECT_TRUE(bitmap.secondPlane.empty());
    EXPECT_EQ(bitmap.colours[64], (core::Rgb{64, 64, 64}));
  }
}

// Where the two readings decide differently whether there is a palette.
struct PaletteCase {
  const char* name;
  std::uint32_t formatCode;
  std::vector<std::uint8_t> tail;  // after the pixel block
  bool explorerPalette;
  bool converterPalette;
  core::Rgb converterColour5;  // colour of index 5 in the converter's reading
};
void PrintTo(const PaletteCase& c, std::ostream* os) { *os << c.name; }


class PaletteDetectionTest : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteDetectionTest, EachReadingDecidesItsOwnWay) {
  const PaletteCase& c = GetParam();
  const auto file = rawBitmap({.formatCode = c.formatCode, .width = 1, .height = 1, .dataSize = 1, .pixels = {5},
                               .tail = c.tail});
  const PlanarBitmap explorer = readOk(file, kExplorerReading);
  EXPECT_EQ(explorer.hasPalette, c.explorerPalette);
  EXPECT_EQ(explorer.colours[5], (c.explorerPalette ? testRgb(5) : core::Rgb{5, 5, 5}));
  const PlanarBitmap converter = readOk(file, kConverterReading);
  EXPECT_EQ(converter.hasPalette, c.converterPalette);
  EXPECT_EQ(converter.colours[5], c.converterColour5);
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaletteDetectionTest,
    ::testing::Values(
        PaletteCase{"WholePalette", 0, rawPaletteBlock(testColour), true, true, testRgb(5)},
        // Format code 8 wins over a palette block for the converter only.
        PaletteCase{"GreyCodeWithPalette", 8, rawPaletteBlock(testColour), true, false, {5, 5, 5}},
        // Another class in the palette header: the explorer shows grey, the converter the colours.
        PaletteCase{"WrongPaletteClass", 0, rawPaletteBlock(testColour, 0x12345678), false, true, testRgb(5)},
        // No palette block: grey for the explorer, black for the converter unless the code is 8.
        PaletteCase{"NoPaletteBlock", 0, {}, false, true, kBlack},
        PaletteCase{"NoPaletteBlockGreyCode", 8, {}, false, false, {5, 5, 5}},
        // The table ends inside entry 5 (the first 8 of its 12 bytes are there): the third colour is missing.
        PaletteCase{"TableEndsInEntry5", 0, cut(rawPaletteBlock(testColour), 56 + 5 * 12 + 8), false, true, kBlack},
        PaletteCase{"TableHoldsEntry5", 0, cut(rawPaletteBlock(testColour), 56 + 6 * 12), false, true, testRgb(5)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlanarBitmap, ColourValueTopByteIsIgnored) {
  const auto file = rawBitmap({.width = 1, .height = 1, .dataSize = 1, .pixels = {3},
                               .tail = rawPaletteBlock([](std::uint32_t i) { return testColour(i) | 0xAB000000; })});
  for (const ReadOptions& options : {kExplorerReading, kConverterReading})
    EXPECT_EQ(readOk(file, options).colours[3], testRgb(3));
}

TEST(PlanarBitmap, PixelCountFollowsWidthAndHeightOrDataSize) {
  // 2 x 2 pixels of two bytes, but the block holds 5 pixels and a half.
  const std::vector<std::uint8_t> pixels = {1, 11, 2, 12, 3, 13, 4, 14, 5, 15, 6};
  const auto file = rawBitmap({.formatCode = 8, .width = 2, .height = 2, .bytesPerPixel = 2, .dataSize = 11,
                               .pixels = pixels});
  const PlanarBitmap explorer = readOk(file, kExplorerReading);
  EXPECT_THAT(explorer.colourPlane, ElementsAre(1, 2, 3, 4));
  EXPECT_THAT(explorer.secondPlane, ElementsAre(11, 12, 13, 14));
  const PlanarBitmap converter = readOk(file, kConverterReading);
  EXPECT_THAT(converter.colourPlane, ElementsAre(1, 2, 3, 4, 5));
  EXPECT_THAT(converter.secondPlane, ElementsAre(11, 12, 13, 14, 15));
}

TEST(PlanarBitmap, ExplorerFillsPixelsTheBlockLacksWithZero) {
  const auto file = rawBitmap({.formatCode = 8, .width = 3, .height = 2, .bytesPerPixel = 2, .dataSize = 5,
                               .pixels = {1, 11, 2, 12, 3}});
  const PlanarBitmap bitmap = readOk(file, kExplorerReading);
  EXPECT_THAT(bitmap.colourPlane, ElementsAre(1, 2, 3, 0, 0, 0));
  EXPECT_THAT(bitmap.secondPlane, ElementsAre(11, 12, 0, 0, 0, 0));
}

TEST(PlanarBitmap, ZeroBytesPerPixel) {
  const auto file = rawBitmap({.formatCode = 8, .width = 2, .height = 2, .bytesPerPixel = 0, .dataSize = 3,
                               .pixels = {7, 8, 9}});
  // The explorer's reading position never moves: every pixel is bytes 0 and 1.
  const PlanarBitmap explorer = readOk(file, kExplorerReading);
  EXPECT_THAT(explorer.colourPlane, ElementsAre(7, 7, 7, 7));
  EXPECT_THAT(explorer.secondPlane, ElementsAre(8, 8, 8, 8));
  // The converter takes one byte per pixel.
  const PlanarBitmap converter = readOk(file, kConverterReading);
  EXPECT_THAT(converter.colourPlane, ElementsAre(7, 8, 9));
  EXPECT_TRUE(converter.secondPlane.empty());
}

TEST(PlanarBitmap, PixelBlockCutShortByTheEndOfTheFile) {
  // The header promises 4 GiB of pixels; 5 bytes follow.
  const auto file = rawBitmap({.width = 4, .height = 1, .bytesPerPixel = 2, .dataSize = 0xFFFFFFFF,
                               .pixels = {1, 11, 2, 12, 3}});
  EXPECT_EQ(readPlanarBitmap(file, kExplorerReading).status, ReadStatus::PixelBlockTruncated);
  // The converter takes the whole pixels that are there; the palette block lies beyond the end: black.
  const PlanarBitmap converter = readOk(file, kConverterReading);
  EXPECT_THAT(converter.colourPlane, ElementsAre(1, 2));
  EXPECT_THAT(converter.secondPlane, ElementsAre(11, 12));
  EXPECT_THAT(converter.colours, Each(Eq(kBlack)));
}

TEST(PlanarBitmap, ExplorerRefusesSizesItCannotShow) {
  constexpr auto kLargest = static_cast<std::uint32_t>(kMaxPicturePixels);
  const struct {
    std::uint32_t width, height;
    bool shown;
  } cases[] = {{0, 5, false},          {5, 0, false},         {0x80000000, 1, false}, {1, 0xFFFFFFFF, false},
               {65536, 65536, false},  {8192, 8192, true},    {kLargest, 1, true},    {1, kLargest, true},
               {8193, 8192, false},    {kLargest + 1, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const auto file = rawBitmap({.formatCode = 8, .width = c.width, .height = c.height, .dataSize = 1, .pixels = {1}});
    // The layout alone: the planes of the largest picture are not read here.
    core::MemorySource source(file);
    const BitmapLayout layout = readBitmapLayout(source, kExplorerReading);
    EXPECT_EQ(layout.status, c.shown ? ReadStatus::Ok : ReadStatus::BadSize);
    if (c.shown) {
      EXPECT_EQ(layout.pixelCount, std::uint64_t{c.width} * c.height);
    }
    // The converter does not look at the size.
    EXPECT_EQ(readPlanarBitmap(file, kConverterReading).status, ReadStatus::Ok);
  }
}

// The allocation limit is an option: a 56-byte file may ask for a picture of
// millions of zero pixels, which the default allows and a smaller limit refuses.
TEST(PlanarBitmap, TheExplorersPictureSizeLimitIsAnOption) {
  const auto file = rawBitmap({.formatCode = 8, .width = 4096, .height = 4096});
  ReadOptions small = kExplorerReading;
  small.maxPicturePixels = 4096 * 4095;
  EXPECT_EQ(readPlanarBitmap(file, small).status, ReadStatus::BadSize);
  small.maxPicturePixels = 4096 * 4096;
  const auto read = readPlanarBitmap(file, small);
  EXPECT_EQ(read.status, ReadStatus::Ok);
  EXPECT_EQ(read.bitmap.colourPlane.size(), 4096u * 4096u);
  EXPECT_EQ(kExplorerReading.maxPicturePixels, kMaxPicturePixels);
}

TEST(PlanarBitmap, FixturesAgreeBetweenTheReadingsWhereTheFormatSaysSo) {
  const auto rose = testsupport::readFile(testsupport::fixture("game/rose.btm"));
  const PlanarBitmap explorerRose = readOk(rose, kExplorerReading);
  const PlanarBitmap converterRose = readOk(rose, kConverterReading);
  EXPECT_EQ(explorerRose.header.width, 70u);
  EXPECT_EQ(explorerRose.header.height, 46u);
  EXPECT_TRUE(explorerRose.hasPalette);
  EXPECT_EQ(explorerRose.colours, converterRose.colours);
  EXPECT_EQ(explorerRose.colourPlane, converterRose.colourPlane);
  EXPECT_EQ(explorerRose.secondPlane, converterRose.secondPlane);
  // The second plane is a vertical ramp: constant along each row, rising downwards.
  ASSERT_EQ(explorerRose.secondPlane.size(), 70u * 46u);
  for (std::size_t y = 0; y < 46; ++y)
    for (std::size_t x = 1; x < 70; ++x)
      ASSERT_EQ(explorerRose.secondPlane[y * 70 + x], explorerRose.secondPlane[y * 70]);
  EXPECT_LT(explorerRose.secondPlane.front(), explorerRose.secondPlane.back());

  // odd.btm: its palette header names another class.
  const auto odd = testsupport::readFile(testsupport::fixture("game/odd.btm"));
  EXPECT_FALSE(readOk(odd, kExplorerReading).hasPalette);
  EXPECT_TRUE(readOk(odd, kConverterReading).hasPalette);
}

TEST(PlanarBitmap, PiecesOfTheStreamedPlanesMakeTheWholePlanes) {
  // 7 pixels of 3 bytes, delivered 3 at a time; the piece edges fall inside no pixel.
  std::vector<std::uint8_t> pixels;
  for (std::uint8_t i = 0; i < 21; ++i) pixels.push_back(i);
  const auto file = rawBitmap({.formatCode = 8, .width = 7, .height = 1, .bytesPerPixel = 3, .dataSize = 21,
                               .pixels = pixels});
  core::MemorySource source(file);
  const BitmapLayout layout = readBitmapLayout(source, kConverterReading);
  ASSERT_EQ(layout.status, ReadStatus::Ok);
  std::vector<std::size_t> pieceSizes;
  std::vector<std::uint8_t> colour, second;
  EXPECT_TRUE(readPlanes(source, layout, 3, [&](auto c, auto s) {
    pieceSizes.push_back(c.size());
    colour.insert(colour.end(), c.begin(), c.end());
    second.insert(second.end(), s.begin(), s.end());
    return true;
  }));
  EXPECT_THAT(pieceSizes, ElementsAre(3, 3, 1));
  EXPECT_THAT(colour, ElementsAre(0, 3, 6, 9, 12, 15, 18));
  EXPECT_THAT(second, ElementsAre(1, 4, 7, 10, 13, 16, 19));
  // The sink stops the reading.
  int calls = 0;
  EXPECT_FALSE(readPlanes(source, layout, 3, [&](auto, auto) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
}

TEST(PlanarBitmap, PixelsFarApartAreReadOneByOne) {
  // 3 pixels of 100 bytes: bytes 0, 1, 100, 101, 200, 201 matter; the block ends inside the third pixel.
  std::vector<std::uint8_t> pixels(201, 0xEE);
  for (std::size_t n = 0; n < 3; ++n) {
    pixels[n * 100] = static_cast<std::uint8_t>(n + 1);
    if (n * 100 + 1 < pixels.size()) pixels[n * 100 + 1] = static_cast<std::uint8_t>(n + 11);
  }
  const auto file = rawBitmap({.formatCode = 8, .width = 3, .height = 1, .bytesPerPixel = 100, .dataSize = 201,
                               .pixels = pixels, .tail = {0x55, 0x55}});
  const PlanarBitmap bitmap = readOk(file, kExplorerReading);
  EXPECT_THAT(bitmap.colourPlane, ElementsAre(1, 2, 3));
  EXPECT_THAT(bitmap.secondPlane, ElementsAre(11, 12, 0));  // not the byte after the block
}

}  // namespace
}  // namespace zen::images
