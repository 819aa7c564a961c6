/*
 * Checks the 24-bit BMP writer by writing into a temporary directory and reading the bytes back.
 * It covers the header fields and padded bottom-up rows for RGB pixels, an index plane drawn
 * through a 256-colour table, and sizes refused before any file appears.
 */
#include "images/bmp_writer.h"

#include <gtest/gtest.h>

#include "core/little_endian.h"
#include "testsupport/temp_dir.h"

namespace zen::images {
namespace {

using core::Rgb;
using testsupport::readFile;
using testsupport::TempDir;

// A 3 × 2 picture: rows are padded to 12 bytes and stored bottom row first.
TEST(BmpWriter, WritesHeadersAndPaddedRowsBottomUp) {
  TempDir dir;
  const std::vector<Rgb> pixels = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {16, 17, 18}};
  ASSERT_TRUE(writeBmp24(dir / "p.bmp", 3, 2, pixels));
  const auto b = readFile(dir / "p.bmp");
  // The 54 header bytes are the 14-byte file header and the 40-byte info header; a row of 3 pixels
  // is 9 bytes, padded to 12.
  ASSERT_EQ(b.size(), 54u + 2 * 12);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(core::readU32le(&b[2]), b.size());
  EXPECT_EQ(core::readU32le(&b[10]), 54u);
  EXPECT_EQ(core::readU32le(&b[14]), 40u);
  EXPECT_EQ(core::readU32le(&b[18]), 3u);
  EXPECT_EQ(core::readU32le(&b[22]), 2u);
  EXPECT_EQ(core::readU16le(&b[26]), 1);
  EXPECT_EQ(core::readU16le(&b[28]), 24);
  EXPECT_EQ(core::readU32le(&b[30]), 0u);
  EXPECT_EQ(core::readU32le(&b[34]), 24u);
  const std::vector<std::uint8_t> rows(b.begin() + 54, b.end());
  // Each pixel is stored blue, green, red, and the second picture row comes first.
  EXPECT_EQ(rows, (std::vector<std::uint8_t>{12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0,  //
                                             3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}));
}

TEST(BmpWriter, IndexedPlaneGoesThroughItsColours) {
  TempDir dir;
  std::array<Rgb, 256> colours{};
  colours[7] = {200, 100, 50};
  const std::vector<std::uint8_t> plane = {7, 0, 0, 7};
  ASSERT_TRUE(writeBmp24(dir / "i.bmp", 2, 2, plane, colours));
  const auto b = readFile(dir / "i.bmp");
  // Two pixels make 6 bytes per row, padded to 8; index 7 comes out as 50, 100, 200 in file order.
  ASSERT_EQ(b.size(), 54u + 2 * 8);
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 54, b.end()),
            (std::vector<std::uint8_t>{0, 0, 0, 50, 100, 200, 0, 0, 50, 100, 200, 0, 0, 0, 0, 0}));
}

TEST(BmpWriter, SizesPastTheFieldsAreRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  std::string error;
  // 40000 × 40000 × 3 bytes is 4.8 billion, more than a 32-bit size field holds.
  EXPECT_FALSE(writeBmp24(dir / "big.bmp", 40000, 40000, std::span<const Rgb>{}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "big.bmp"));
}

}  // namespace
}  // namespace zen::images
