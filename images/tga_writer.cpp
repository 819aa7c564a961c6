#include "images/tga_writer.h"

#include <algorithm>
#include <vector>

namespace zen::images {

namespace {
// Field offsets of the TGA header.
constexpr std::size_t kImageType = 2;
constexpr std::size_t kWidth = 12;
constexpr std::size_t kHeight = 14;
constexpr std::size_t kPixelDepth = 16;
constexpr std::size_t kDescriptor = 17;

constexpr std::uint8_t kUncompressedTrueColour = 2;
constexpr std::uint8_t kTopLeftOrigin = 0x20;

// Pixels converted per write: small enough to stay in cache, large enough
// that the stream sees few calls.
constexpr std::size_t kPixelsPerChunk = 1 << 15;
}  // namespace

std::array<std::uint8_t, kTgaHeaderSize> tgaHeader(std::uint32_t width, std::uint32_t height) {
  std::array<std::uint8_t, kTgaHeaderSize> header{};
  header[kImageType] = kUncompressedTrueColour;
  header[kWidth] = static_cast<std::uint8_t>(width);
  header[kWidth + 1] = static_cast<std::uint8_t>(width >> 8);
  header[kHeight] = static_cast<std::uint8_t>(height);
  header[kHeight + 1] = static_cast<std::uint8_t>(height >> 8);
  header[kPixelDepth] = 24;
  header[kDescriptor] = kTopLeftOrigin;
  return header;
}

bool writeTga(std::ostream& out, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> plane,
              std::span<const core::Rgb, 256> colours) {
  const auto header = tgaHeader(width, height);
  out.write(reinterpret_cast<const char*>(header.data()), header.size());

  // Each value's three bytes in file order, looked up once per pixel.
  std::array<std::array<char, 3>, 256> bgr{};
  for (std::size_t i = 0; i < 256; ++i)
    bgr[i] = {static_cast<char>(colours[i].b), static_cast<char>(colours[i].g), static_cast<char>(colours[i].r)};

  std::vector<char> buffer(std::min(plane.size(), kPixelsPerChunk) * 3);
  for (std::size_t start = 0; start < plane.size() && out; start += kPixelsPerChunk) {
    const std::size_t count = std::min(kPixelsPerChunk, plane.size() - start);
    char* p = buffer.data();
    for (std::size_t i = 0; i < count; ++i, p += 3) std::copy_n(bgr[plane[start + i]].data(), 3, p);
    out.write(buffer.data(), static_cast<std::streamsize>(count * 3));
  }
  return static_cast<bool>(out);
}

}  // namespace zen::images
