/*
 * Checks the TGA writer in three cases: the header bytes and blue, green, red pixel order for a
 * small plane; a plane longer than one conversion piece written whole and in order; and a stream
 * already in a failed state, which makes writeTga return false.
 */
#include "images/tga_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "images/palette.h"

namespace zen::images {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(TgaWriter, HeaderAndPixelsInBlueGreenRedOrder) {
  std::array<core::Rgb, 256> colours{};
  colours[1] = {0x10, 0x20, 0x30};
  colours[2] = {0x40, 0x50, 0x60};
  std::ostringstream out;
  const std::uint8_t plane[] = {1, 2, 1};
  // Only the low 16 bits of each side reach the header (0x00012345 gives 0x45, 0x23), and the
  // three plane values give nine pixel bytes whatever size the header states.
  ASSERT_TRUE(writeTga(out, 0x00012345, 0x0000ABCD, plane, colours));  // width above 65535
  const std::string bytes = out.str();
  ASSERT_EQ(bytes.size(), kTgaHeaderSize + 9);
  // Type 2 sits at offset 2, depth 24 at offset 16 and descriptor 0x20 (top row first) at offset
  // 17.
  EXPECT_THAT(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + kTgaHeaderSize),
              ElementsAre(0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x45, 0x23, 0xCD, 0xAB, 24, 0x20));
  // Colour 1 is red 0x10, green 0x20, blue 0x30, so it is stored as 0x30, 0x20, 0x10.
  EXPECT_THAT(std::vector<std::uint8_t>(bytes.begin() + kTgaHeaderSize, bytes.end()),
              ElementsAreArray({0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x30, 0x20, 0x10}));
}

TEST(TgaWriter, LongPlanesGoThroughWhole) {
  // More pixels than one internal chunk, with a value pattern that shows a lost or repeated chunk.
  std::vector<std::uint8_t> plane(100000);
  for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  std::ostringstream out;
  ASSERT_TRUE(writeTga(out, 1, 1, plane, greyRamp()));
  const std::string bytes = out.str();
  ASSERT_EQ(bytes.size(), kTgaHeaderSize + plane.size() * 3);
  // Byte 1 of each pixel is its green byte; it equals the plane value when greyRamp maps each
  // value to the same grey level.
  for (std::size_t i = 0; i < plane.size(); ++i)
    ASSERT_EQ(static_cast<std::uint8_t>(bytes[kTgaHeaderSize + i * 3 + 1]), plane[i]) << i;
}

TEST(TgaWriter, ReportsAFailingStream) {
  std::ostringstream out;
  // With badbit set, the header write in the constructor already fails, so write converts nothing
  // and reports false.
  out.setstate(std::ios::badbit);
  const std::uint8_t plane[] = {1};
  EXPECT_FALSE(writeTga(out, 1, 1, plane, greyRamp()));
}

}  // namespace
}  // namespace zen::images
