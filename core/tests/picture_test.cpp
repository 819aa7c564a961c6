#include "core/ports/picture.h"

#include <gtest/gtest.h>

#include <array>

namespace zen::core {
namespace {

TEST(MemoryPicture, DrawIndexedClipsAtTheEdgesAndStopsAtTheEndOfTheData) {
  MemoryPicture pic(3, 2);
  pic.clear({9, 9, 9});
  std::array<Rgb, 256> colours{};
  colours[1] = {10, 20, 30};
  colours[2] = {40, 50, 60};
  const std::uint8_t indices[] = {1, 2, 1, 2, 1};  // 3x2 wants six: the last stays as cleared
  pic.drawIndexed(1, 0, 3, 2, indices, colours);
  EXPECT_EQ(pic.pixel(0, 0), (Rgb{9, 9, 9}));
  EXPECT_EQ(pic.pixel(1, 0), (Rgb{10, 20, 30}));
  EXPECT_EQ(pic.pixel(2, 0), (Rgb{40, 50, 60}));
  EXPECT_EQ(pic.pixel(1, 1), (Rgb{40, 50, 60}));
  EXPECT_EQ(pic.pixel(2, 1), (Rgb{10, 20, 30}));
  pic.setPixel(-1, 5, {});  // ignored
}

}  // namespace
}  // namespace zen::core
