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
constexpr std::size_t kPixelsPerChunk = std::size_t{1} << 16;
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

TgaWriter::TgaWriter(std::ostream& out, std::uint32_t width, std::uint32_t height,
                     std::span<const core::Rgb, 256> colours)
    : m_out(out) {
  const auto header = tgaHeader(width, height);
  m_out.write(reinterpret_cast<const char*>(header.data()), header.size());
  for (std::size_t i = 0; i < 256; ++i)
    m_bgr[i] = {static_cast<char>(colours[i].b), static_cast<char>(colours[i].g), static_cast<char>(colours[i].r)};
}

bool TgaWriter::write(std::span<const std::uint8_t> plane) {
  m_buffer.resize(std::min(plane.size(), kPixelsPerChunk) * 3);
  for (std::size_t start = 0; start < plane.size() && m_out; start += kPixelsPerChunk) {
    const std::size_t count = std::min(kPixelsPerChunk, plane.size() - start);
    char* p = m_buffer.data();
    for (std::size_t i = 0; i < count; ++i, p += 3) {
      const std::array<char, 3>& bgr = m_bgr[plane[start + i]];
      p[0] = bgr[0];
      p[1] = bgr[1];
      p[2] = bgr[2];
    }
    m_out.write(m_buffer.data(), static_cast<std::streamsize>(count * 3));
  }
  return static_cast<bool>(m_out);
}

bool writeTga(std::ostream& out, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> plane,
              std::span<const core::Rgb, 256> colours) {
  TgaWriter writer(out, width, height, colours);
  return writer.write(plane);
}

}  // namespace zen::images
