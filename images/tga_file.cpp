/*
 * Reads the 18-byte little-endian TGA header from a byte source, decides whether the reader can
 * show it, and builds a top-to-bottom 24-bit copy of its pixels. CTGAFile ties these together:
 * Initialize opens the file and reads the header, then Show and BuiltPicture go through build,
 * which runs buildTgaPicture once. The result stays in m_picture until the next Initialize. Show
 * paints that copy at the origin and reports an unsupported depth through the optional message
 * boxes before any build.
 */
#include "images/tga_file.h"

#include <array>

#include "core/byte_reader.h"

namespace zen::images {

using core::byteAt;

namespace {

// Joins two bytes low byte first: bytes 0x80, 0x02 give 0x0280.
std::uint16_t u16At(std::span<const std::uint8_t> data, std::size_t offset) {
  return static_cast<std::uint16_t>(byteAt(data, offset) | (byteAt(data, offset + 1) << 8));
}

}  // namespace

std::pair<TgaHeader, std::size_t> readTgaHeader(core::ByteSource& source) {
  std::array<std::uint8_t, kTgaHeaderSize> b;
  // count is below 18 for a source shorter than a header; Initialize refuses such a file.
  const std::size_t count = source.read(0, b);
  TgaHeader h;
  h.idLength = b[tga_field::kIdLength];
  h.colourMapType = b[tga_field::kColourMapType];
  h.imageType = b[tga_field::kImageType];
  h.firstColourMapEntry = u16At(b, tga_field::kFirstColourMapEntry);
  h.colourMapLength = u16At(b, tga_field::kColourMapLength);
  h.colourMapEntrySize = b[tga_field::kColourMapEntrySize];
  h.xOrigin = static_cast<std::int16_t>(u16At(b, tga_field::kXOrigin));
  h.yOrigin = static_cast<std::int16_t>(u16At(b, tga_field::kYOrigin));
  // Values from 0x8000 up turn negative here, and buildTgaPicture then refuses the picture.
  h.width = static_cast<std::int16_t>(u16At(b, tga_field::kWidth));
  h.height = static_cast<std::int16_t>(u16At(b, tga_field::kHeight));
  h.pixelDepth = b[tga_field::kPixelDepth];
  h.imageDescriptor = b[tga_field::kImageDescriptor];
  return {h, count};
}

// Type and depth are checked separately, so type 3 with depth 24 and type 2 with depth 8 both
// pass.
bool isShowableTga(const TgaHeader& h) {
  return (h.colourMapType == 0 || h.colourMapType == 1) && h.idLength == 0 &&
         (h.imageType == 2 || h.imageType == 3) && (h.pixelDepth == 8 || h.pixelDepth == 24);
}

std::uint64_t tgaPixelOffset(const TgaHeader& h) {
  std::uint64_t offset = kTgaHeaderSize + h.idLength;
  // Entry sizes round up to whole bytes: 256 entries of 15 bits take 256 × 2 = 512 bytes, so the
  // pixels start at 18 + 512 = 530.
  if (h.colourMapType == 1) offset += std::uint64_t{h.colourMapLength} * ((h.colourMapEntrySize + 7u) / 8u);
  return offset;
}

std::optional<TgaPicture> buildTgaPicture(core::ByteSource& source, const TgaHeader& h, std::uint64_t allocationLimit) {
  // The depth and size checks are repeated because this function can be called without
  // isShowableTga.
  if ((h.pixelDepth != 8 && h.pixelDepth != 24) || h.width <= 0 || h.height <= 0) return std::nullopt;
  const auto width = static_cast<std::uint64_t>(h.width), height = static_cast<std::uint64_t>(h.height);
  const std::uint64_t bytesPerPixel = h.pixelDepth / 8u;
  const std::uint64_t rowBytes = width * bytesPerPixel;
  const std::uint64_t offset = tgaPixelOffset(h);
  // Both sizes are below 2^40 (16-bit sides), so nothing here overflows.
  if (offset + rowBytes * height > source.size()) return std::nullopt;
  // The limit applies to the 24-bit copy, which takes 3 bytes a pixel at either file depth: 10000
  // × 10000 needs 300,000,000 bytes, which is over the default 268,435,456.
  if (width * height * 3 > allocationLimit) return std::nullopt;

  TgaPicture picture{h.width, h.height, std::vector<core::Rgb>(width * height)};
  std::vector<std::uint8_t> row(rowBytes);
  const bool topFirst = (h.imageDescriptor & kTgaTopFirst) != 0;
  for (std::uint64_t y = 0; y < height; ++y) {
    if (source.read(offset + y * rowBytes, row) != row.size()) return std::nullopt;  // the file became shorter
    // Bottom-up files fill the copy from its last row: with height 4, file row 0 lands in row 3.
    core::Rgb* out = &picture.pixels[(topFirst ? y : height - 1 - y) * width];
    if (bytesPerPixel == 3) {
      // File bytes run blue, green, red, so they are reversed into the red, green, blue order of
      // core::Rgb.
      for (std::uint64_t x = 0, k = 0; x < width; ++x, k += 3) out[x] = {row[k + 2], row[k + 1], row[k]};
    } else {
      // A grey byte becomes the same value in all three channels.
      for (std::uint64_t x = 0; x < width; ++x) out[x] = {row[x], row[x], row[x]};
    }
  }
  return picture;
}

CTGAFile::CTGAFile(core::MessageBoxes* messages, std::uint64_t allocationLimit)
    : m_messages(messages), m_allocationLimit(allocationLimit) {}

// The old picture and header are dropped before opening, so a failed open never leaves the
// previous file's picture to show.
bool CTGAFile::Initialize(const std::string& lpPathName) {
  m_bBuilt = false;
  m_picture = {};
  m_header = {};
  m_sPath = lpPathName;
  if (m_hFile.open(lpPathName) != 0) return false;
  const auto [header, count] = readTgaHeader(m_hFile);
  m_header = header;
  // The file stays open and the header is kept even when this returns false.
  return count == kTgaHeaderSize && isShowableTga(m_header);
}

// Reads only the header, so it answers even after a failed Initialize.
std::string CTGAFile::Information() {
  return "TGA Bitmap : " + std::to_string(m_header.width) + "x" + std::to_string(m_header.height) + " (" +
         std::to_string(m_header.pixelDepth) + " Bits/Pixel)";
}

bool CTGAFile::build() {
  // A built picture is reused; only Initialize clears m_bBuilt.
  if (m_bBuilt) return true;
  if (!m_hFile.isOpen()) return false;
  auto picture = buildTgaPicture(m_hFile, m_header, m_allocationLimit);
  if (!picture) return false;
  m_picture = std::move(*picture);
  m_bBuilt = true;
  return true;
}

bool CTGAFile::Show(core::Picture* hDesDC) {
  if (!m_hFile.isOpen()) return false;
  // Only the depth gets a message; a size, limit or short-file failure in build returns false
  // silently.
  if (!m_bBuilt && m_header.pixelDepth != 8 && m_header.pixelDepth != 24) {
    // An empty title stands for the program's own.
    if (m_messages) m_messages->show("TGA Format not supported", "", core::MessageIcon::Information);
    return false;
  }
  if (!build()) return false;
  // A null destination skips painting but still returns true once the picture is built.
  if (hDesDC) hDesDC->drawRgb(0, 0, m_picture.width, m_picture.height, m_picture.pixels);
  return true;
}

const TgaPicture* CTGAFile::BuiltPicture() { return build() ? &m_picture : nullptr; }

}  // namespace zen::images
