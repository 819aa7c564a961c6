/*
 * Checks that bytes from writePlanarBitmap read back the same under both kExplorerReading and
 * kConverterReading: size, bytes per pixel, format code, palette flag, colours and both planes. It
 * does so for the four mixes of one or two bytes per pixel with and without a palette. It also
 * checks that the writer throws std::invalid_argument when a plane's length does not match width
 * times height.
 */
#include "images/planar_bitmap_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "images/planar_bitmap.h"

namespace zen::images {
namespace {

// One case per mix: twoBytes adds a second plane, so each pixel takes two bytes, and palette
// attaches the table. PrintTo and the name generator at the instantiation use name so failures and
// test names show the case.
struct WriterCase {
  const char* name;
  bool twoBytes;
  bool palette;
};
void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }


class PlanarBitmapWriterTest : public ::testing::TestWithParam<WriterCase> {};

TEST_P(PlanarBitmapWriterTest, BothReadingsGiveBackThePicture) {
  const WriterCase& c = GetParam();
  PlanarBitmapImage image;
  image.width = 5;
  image.height = 3;
  // 5 x 3 needs 15 bytes per plane; values 0, 17, ..., 238 are all different, so any misplaced
  // pixel changes the comparison.
  for (std::uint8_t i = 0; i < 15; ++i) image.colourPlane.push_back(static_cast<std::uint8_t>(i * 17));
  if (c.twoBytes)
    for (std::uint8_t i = 0; i < 15; ++i) image.secondPlane.push_back(static_cast<std::uint8_t>(200 - i));
  PaletteTable table{};
  // Every entry has the same first two values; only the third varies with i. The read colours are
  // compared with thirdColours(table).
  for (std::uint32_t i = 0; i < 256; ++i) table[i] = {0x00FF0000, 0x0000FF00, (i << 8) | (255 - i)};
  if (c.palette) image.palette = table;

  const auto bytes = writePlanarBitmap(image);
  // Header, then one or two bytes per pixel, then a palette block only when one is given;
  // TwoBytesPalette, for example, is kBitmapHeaderSize + 30 + kPaletteBlockSize.
  EXPECT_EQ(bytes.size(), kBitmapHeaderSize + 15 * (c.twoBytes ? 2 : 1) + (c.palette ? kPaletteBlockSize : 0));
  for (const ReadOptions& options : {kExplorerReading, kConverterReading}) {
    const BitmapReadResult read = readPlanarBitmap(bytes, options);
    ASSERT_EQ(read.status, ReadStatus::Ok);
    const PlanarBitmap& bitmap = read.bitmap;
    EXPECT_EQ(bitmap.header.width, 5u);
    EXPECT_EQ(bitmap.header.height, 3u);
    EXPECT_EQ(bitmap.header.bytesPerPixel, c.twoBytes ? 2u : 1u);
    // A picture without a palette is expected to carry kGreyFormatCode and to read as greyRamp();
    // one with a palette carries code 0.
    EXPECT_EQ(bitmap.header.formatCode, c.palette ? 0u : kGreyFormatCode);
    EXPECT_EQ(bitmap.hasPalette, c.palette);
    EXPECT_EQ(bitmap.colours, c.palette ? thirdColours(table) : greyRamp());
    EXPECT_EQ(bitmap.colourPlane, image.colourPlane);
    EXPECT_EQ(bitmap.secondPlane, image.secondPlane);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlanarBitmapWriterTest,
                         ::testing::Values(WriterCase{"OneByteGrey", false, false},
                                           WriterCase{"OneBytePalette", false, true},
                                           WriterCase{"TwoBytesGrey", true, false},
                                           WriterCase{"TwoBytesPalette", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// 2 x 2 needs 4 colour bytes, so 3 throws. Once the colour plane holds 4, a second plane of 2
// still throws: an empty second plane is accepted, as the one-byte cases show, but a filled one
// must match too.
TEST(PlanarBitmapWriter, RefusesPlanesThatDoNotFitTheSize) {
  PlanarBitmapImage image{.width = 2, .height = 2, .colourPlane = {1, 2, 3}};
  EXPECT_THROW(writePlanarBitmap(image), std::invalid_argument);
  image.colourPlane.push_back(4);
  image.secondPlane = {1, 2};
  EXPECT_THROW(writePlanarBitmap(image), std::invalid_argument);
}

}  // namespace
}  // namespace zen::images
