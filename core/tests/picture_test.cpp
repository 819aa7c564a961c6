#include "core/ports/picture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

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

TEST(MemoryPicture, BlockCopiesAgreeWithPixelByPixelWritesWhereverTheyLie) {
  // A 3 x 3 block with distinct colours, drawn at every offset around a 4 x 3
  // picture, whole and with its data cut short, against setPixel one by one.
  std::array<Rgb, 256> colours{};
  for (int i = 0; i < 256; ++i) colours[i] = {static_cast<std::uint8_t>(i), 7, static_cast<std::uint8_t>(255 - i)};
  const std::uint8_t indices[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<Rgb> rgb;
  for (std::uint8_t i : indices) rgb.push_back(colours[i]);
  for (int x = -4; x <= 5; ++x)
    for (int y = -4; y <= 4; ++y)
      for (std::size_t count : {9, 5, 0}) {
        MemoryPicture expected(4, 3), indexed(4, 3), direct(4, 3);
        for (std::size_t i = 0; i < count; ++i) expected.setPixel(x + int(i % 3), y + int(i / 3), rgb[i]);
        indexed.drawIndexed(x, y, 3, 3, std::span(indices).first(count), colours);
        direct.drawRgb(x, y, 3, 3, std::span(rgb).first(count));
        EXPECT_EQ(indexed.pixels(), expected.pixels()) << x << "," << y << " " << count;
        EXPECT_EQ(direct.pixels(), expected.pixels()) << x << "," << y << " " << count;
      }
  MemoryPicture picture(2, 2);
  picture.drawIndexed(0, 0, 0, 2, indices, colours);  // an empty block draws nothing
  picture.drawRgb(-2147483647, 2147483647, 3, 3, rgb);  // nor one far outside
  EXPECT_EQ(picture.pixels(), std::vector<Rgb>(4));
}

}  // namespace
}  // namespace zen::core
