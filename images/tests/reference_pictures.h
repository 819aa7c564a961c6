#pragma once
// Pictures to compare with in tests: binary PPM (P6, maxval 255), the
// independent decode the shared picture fixtures come with, and the 24-bit
// BMP files the handlers save.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/ports/picture.h"
#include "testsupport/temp_dir.h"

namespace zen::images::testing {

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<core::Rgb> pixels;  // rows top to bottom
  core::Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline std::optional<RgbPicture> readPpm(const std::filesystem::path& path) {
  const testsupport::Bytes bytes = testsupport::readFile(path);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string magic;
  int maxval = 0;
  RgbPicture p;
  if (!(in >> magic >> p.width >> p.height >> maxval) || magic != "P6" || maxval != 255) return std::nullopt;
  in.get();  // the one whitespace byte before the pixels
  const auto start = static_cast<std::size_t>(in.tellg());
  if (bytes.size() < start + std::size_t{3} * p.width * p.height) return std::nullopt;
  for (std::size_t i = start; p.pixels.size() < std::size_t{1} * p.width * p.height; i += 3)
    p.pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
  return p;
}

// A 24-bit BMP with a positive height (rows bottom up, padded to 4 bytes).
inline std::optional<RgbPicture> readBmp24(const std::filesystem::path& path) {
  const testsupport::Bytes b = testsupport::readFile(path);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || b[28] != 24) return std::nullopt;
  auto u32 = [&](std::size_t at) { return std::uint32_t{b[at]} | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24; };
  RgbPicture p{static_cast<int>(u32(18)), static_cast<int>(u32(22)), {}};
  const std::size_t pitch = (std::size_t{3} * p.width + 3) & ~std::size_t{3};
  if (p.width <= 0 || p.height <= 0 || b.size() < u32(10) + pitch * p.height) return std::nullopt;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const std::size_t at = u32(10) + (p.height - 1 - y) * pitch + 3 * std::size_t(x);
      p.pixels.push_back({b[at + 2], b[at + 1], b[at]});
    }
  return p;
}

// The same picture upside down.
inline RgbPicture flipped(const RgbPicture& p) {
  RgbPicture out = p;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) out.pixels[static_cast<std::size_t>(y) * p.width + x] = p.at(x, p.height - 1 - y);
  return out;
}

inline int luma(core::Rgb c) { return (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000; }

}  // namespace zen::images::testing
