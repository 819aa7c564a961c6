#pragma once
// Reading binary PPM (P6, maxval 255) pictures, the independent decode the
// shared picture fixtures are compared with.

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

// The same picture upside down.
inline RgbPicture flipped(const RgbPicture& p) {
  RgbPicture out = p;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) out.pixels[static_cast<std::size_t>(y) * p.width + x] = p.at(x, p.height - 1 - y);
  return out;
}

inline int luma(core::Rgb c) { return (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000; }

}  // namespace zen::images::testing
