/*
 * Writes 24-bit bottom-up BMP files from either RGB pixels or an 8-bit plane with a 256-colour
 * table, and proposes their names. Each writeBmp24 hands writeRows a lambda that fills one row.
 * writeRows checks the size with bmpHeader, writes the header, then writes the rows from the last
 * picture row to the first, and commits the output file only when every write succeeded.
 */
#include "images/bmp_writer.h"

#include <cerrno>
#include <vector>

#include "core/little_endian.h"
#include "core/output_file.h"

namespace zen::images {
namespace {

using core::writeU16le;
using core::writeU32le;

// Writes the headers, then asks `fillRow(y, bgr)` for the bytes of picture
// row y (counted from the top), bottom row first.
template <typename FillRow>
bool writeRows(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, FillRow fillRow,
               std::string* errorText) {
  // A picture too big for the 32-bit size fields fails before any file is opened, reported as
  // EFBIG.
  std::array<std::uint8_t, kBmpHeaderSize> header;
  if (!bmpHeader(width, height, header)) {
    if (errorText) *errorText = core::systemErrorText(EFBIG);
    return false;
  }
  core::OutputFile out(path);
  // The row buffer is zeroed once at the padded pitch. Fill lambdas write only the first 3 x width
  // bytes, so the padding stays zero in every row.
  std::vector<std::uint8_t> row(bmpRowPitch(width), 0);
  bool ok = out.isOpen() && out.write(header);
  // y-- > 0 tests y and then decrements it, so rows run from height-1 down to 0. A height of 0
  // writes no rows, and a failed write stops the loop.
  for (std::uint32_t y = height; ok && y-- > 0;) {
    fillRow(y, row.data());
    ok = out.write(row);
  }
  // Commit runs only after every write succeeded; any failure takes its text from the output file.
  ok = ok && out.commit();
  if (!ok && errorText) *errorText = out.errorText();
  return ok;
}

}  // namespace

// Adding 3 and clearing the low two bits rounds up to a multiple of 4: width 5 gives 15 bytes,
// stored as 16.
std::uint64_t bmpRowPitch(std::uint32_t width) { return (std::uint64_t{width} * 3 + 3) & ~std::uint64_t{3}; }

bool bmpHeader(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, kBmpHeaderSize>& header) {
  const std::uint64_t imageSize = bmpRowPitch(width) * height;
  // Width and height must fit the signed header fields, and the whole file, header included, must
  // fit 32 bits.
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || imageSize > 0xFFFFFFFFu - kBmpHeaderSize) return false;
  header.fill(0);
  header[0] = 'B';
  header[1] = 'M';
  writeU32le(&header[2], static_cast<std::uint32_t>(kBmpHeaderSize + imageSize));
  writeU32le(&header[10], kBmpHeaderSize);
  // Offset 14 starts the 40-byte info header. Fields not written here (reserved words,
  // compression, colour counts) stay zero from the fill.
  writeU32le(&header[14], 40);
  writeU32le(&header[18], width);
  writeU32le(&header[22], height);
  writeU16le(&header[26], 1);
  writeU16le(&header[28], 24);
  writeU32le(&header[34], static_cast<std::uint32_t>(imageSize));
  writeU32le(&header[38], 2835);
  writeU32le(&header[42], 2835);
  return true;
}

bool writeBmp24(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                std::span<const core::Rgb> pixels, std::string* errorText) {
  return writeRows(
      path, width, height,
      [&](std::uint32_t y, std::uint8_t* bgr) {
        // i indexes the source pixel of row y. Pixels past the span's end are drawn as a default
        // Rgb instead of being read.
        for (std::uint64_t x = 0, i = std::uint64_t{y} * width; x < width; ++x, ++i, bgr += 3) {
          const core::Rgb c = i < pixels.size() ? pixels[i] : core::Rgb{};
          bgr[0] = c.b, bgr[1] = c.g, bgr[2] = c.r;
        }
      },
      errorText);
}

bool writeBmp24(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                std::span<const std::uint8_t> plane, std::span<const core::Rgb, 256> colours,
                std::string* errorText) {
  return writeRows(
      path, width, height,
      [&](std::uint32_t y, std::uint8_t* bgr) {
        for (std::uint64_t x = 0, i = std::uint64_t{y} * width; x < width; ++x, ++i, bgr += 3) {
          // Plane values past the span's end take the table's colour 0; any byte value names one
          // of the 256 colours.
          const core::Rgb c = colours[i < plane.size() ? plane[i] : 0];
          bgr[0] = c.b, bgr[1] = c.g, bgr[2] = c.r;
        }
      },
      errorText);
}

std::string bmpNameFor(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The extension comes from the whole path, not the name. So for "/x.d/a" the pattern is ".d/a",
  // which the name never holds, and "a" comes back unchanged.
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return name;
  const std::string pattern = path.substr(dot);  // "." and the extension
  std::string result;
  // Each match is replaced and the search resumes after it. With an empty extension the pattern is
  // ".", so "/d/a.b." gives "a.bmpb.bmp".
  for (std::size_t from = 0;;) {
    const std::size_t at = name.find(pattern, from);
    if (at == std::string::npos) {
      result.append(name, from);
      return result;
    }
    result.append(name, from, at - from).append(".bmp");
    from = at + pattern.size();
  }
}

}  // namespace zen::images
