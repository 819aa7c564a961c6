#pragma once
// Pictures to compare with in tests: binary PPM (P6, maxval 255), the
// independent decode the shared picture fixtures come with, and uncompressed
// 24-bit TGA and BMP files, read by hand from their headers so that expected
// pictures do not come through the project's own writers.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/little_endian.h"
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

// An uncompressed true-colour TGA of 24 bits, either row order; an empty
// picture and a test failure for anything else.
inline RgbPicture readTga24(const std::filesystem::path& path) {
  const testsupport::Bytes b = testsupport::readFile(path);
  RgbPicture picture;
  if (b.size() < 18 || b[1] != 0 || b[2] != 2 || b[16] != 24) {
    ADD_FAILURE() << path << " is no uncompressed 24-bit TGA";
    return picture;
  }
  picture.width = core::readU16le(&b[12]);
  picture.height = core::readU16le(&b[14]);
  const bool topDown = (b[17] & 0x20) != 0;
  const std::size_t start = 18 + b[0];
  if (b.size() < start + std::size_t{3} * picture.width * picture.height) {
    ADD_FAILURE() << path << " is cut short";
    return {};
  }
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const std::size_t row = topDown ? y : picture.height - 1 - y;
      const std::uint8_t* p = &b[start + 3 * (row * picture.width + x)];
      picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = {p[2], p[1], p[0]};
    }
  return picture;
}

// A 24-bit BMP with a positive height: rows bottom up, each padded to 4 bytes
// with zeros, and nothing after the last row. Nothing, and a test failure,
// for anything else.
inline std::optional<RgbPicture> readBmp24(const std::filesystem::path& path) {
  const testsupport::Bytes b = testsupport::readFile(path);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || core::readU16le(&b[28]) != 24) {
    ADD_FAILURE() << path << " is no 24-bit BMP";
    return std::nullopt;
  }
  RgbPicture picture{static_cast<int>(core::readU32le(&b[18])), static_cast<int>(core::readU32le(&b[22])), {}};
  const std::size_t start = core::readU32le(&b[10]);
  const std::size_t pitch = (std::size_t{3} * picture.width + 3) / 4 * 4;
  if (picture.width <= 0 || picture.height <= 0 || b.size() != start + pitch * picture.height) {
    ADD_FAILURE() << path << " is " << picture.width << "x" << picture.height << " in " << b.size() << " bytes";
    return std::nullopt;
  }
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = &b[start + pitch * (picture.height - 1 - y)];
    for (int x = 0; x < picture.width; ++x)
      picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    for (std::size_t pad = 3 * static_cast<std::size_t>(picture.width); pad < pitch; ++pad)
      EXPECT_EQ(row[pad], 0) << "padding of row " << y;
  }
  return picture;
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
