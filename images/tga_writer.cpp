/*
 * Writes 24-bit uncompressed TGA output from 8-bit palette values. The constructor turns the 256
 * colours into a table of words whose low three bytes are blue, green, red, and sends the 18-byte
 * header to the sink at once. write converts the plane in pieces of kTgaPiecePixels, storing each
 * pixel with one four-byte copy into a reused buffer, and hands three bytes a pixel to the sink. A
 * sink failure stays in m_ok, so later writes send nothing and return false.
 */
#include "images/tga_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace zen::images {

// The four-byte copy in write puts blue first only when the word's low byte comes first in memory.
static_assert(std::endian::native == std::endian::little, "a pixel's word is stored low byte first");

namespace {
// Field offsets of the TGA header.
constexpr std::size_t kImageType = 2;
constexpr std::size_t kWidth = 12;
constexpr std::size_t kHeight = 14;
constexpr std::size_t kPixelDepth = 16;
constexpr std::size_t kDescriptor = 17;

constexpr std::uint8_t kUncompressedTrueColour = 2;
constexpr std::uint8_t kTopLeftOrigin = 0x20;
}  // namespace

// All other header bytes stay zero: no image ID, no colour map, origin 0.
std::array<std::uint8_t, kTgaHeaderSize> tgaHeader(std::uint32_t width, std::uint32_t height) {
  std::array<std::uint8_t, kTgaHeaderSize> header{};
  header[kImageType] = kUncompressedTrueColour;
  // Bits above 16 are dropped: width 0x00012345 is stored as 0x45, 0x23.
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
    : TgaWriter(
          [&out](std::span<const std::uint8_t> bytes) {
            // The lambda holds `out` by reference, so the stream must outlive the writer; it
            // returns the stream state after each write.
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            return static_cast<bool>(out);
          },
          width, height, colours) {}

TgaWriter::TgaWriter(TgaSink sink, std::uint32_t width, std::uint32_t height, std::span<const core::Rgb, 256> colours)
    : m_sink(std::move(sink)) {
  // Red 0x10, green 0x20, blue 0x30 gives 0x00102030, laid out in memory as 30 20 10 00.
  for (std::size_t i = 0; i < 256; ++i)
    m_bgr[i] = std::uint32_t{colours[i].b} | std::uint32_t{colours[i].g} << 8 | std::uint32_t{colours[i].r} << 16;
  // The header is sent at construction; if that fails, every write returns false without
  // converting anything.
  m_ok = m_sink(tgaHeader(width, height));
}

bool TgaWriter::write(std::span<const std::uint8_t> plane) {
  // Each pixel is stored as four bytes, the fourth overwritten by the next
  // pixel: the buffer has one byte to spare after the last.
  m_buffer.resize(std::min(plane.size(), kTgaPiecePixels) * 3 + 1);
  // The loop stops after the first failed piece. An empty plane skips it and returns the header's
  // result.
  for (std::size_t start = 0; start < plane.size() && m_ok; start += kTgaPiecePixels) {
    const std::size_t count = std::min(kTgaPiecePixels, plane.size() - start);
    std::uint8_t* p = m_buffer.data();
    const std::uint8_t* values = plane.data() + start;
    // Each store writes a fourth byte that the next pixel overwrites; the last one lands in the
    // spare byte at the end of the buffer.
    for (std::size_t i = 0; i < count; ++i, p += 3) std::memcpy(p, &m_bgr[values[i]], 4);
    // Only three bytes a pixel are passed on, so the spare byte never reaches the sink.
    m_ok = m_sink(std::span(m_buffer).first(count * 3));
  }
  return m_ok;
}

bool writeTga(std::ostream& out, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> plane,
              std::span<const core::Rgb, 256> colours) {
  TgaWriter writer(out, width, height, colours);
  return writer.write(plane);
}

}  // namespace zen::images
