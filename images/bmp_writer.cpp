#include "images/bmp_writer.h"

#include <cerrno>
#include <vector>

#include "core/output_file.h"

namespace zen::images {
namespace {

void put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

// Writes the headers, then asks `fillRow(y, bgr)` for the bytes of picture
// row y (counted from the top), bottom row first.
template <typename FillRow>
bool writeRows(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, FillRow fillRow,
               std::string* errorText) {
  std::array<std::uint8_t, kBmpHeaderSize> header;
  if (!bmpHeader(width, height, header)) {
    if (errorText) *errorText = core::systemErrorText(EFBIG);
    return false;
  }
  core::OutputFile out(path);
  std::vector<std::uint8_t> row(bmpRowPitch(width), 0);
  bool ok = out.isOpen() && out.write(header);
  for (std::uint32_t y = height; ok && y-- > 0;) {
    fillRow(y, row.data());
    ok = out.write(row);
  }
  ok = ok && out.commit();
  if (!ok && errorText) *errorText = out.errorText();
  return ok;
}

}  // namespace

std::uint64_t bmpRowPitch(std::uint32_t width) { return (std::uint64_t{width} * 3 + 3) & ~std::uint64_t{3}; }

bool bmpHeader(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, kBmpHeaderSize>& header) {
  const std::uint64_t imageSize = bmpRowPitch(width) * height;
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || imageSize > 0xFFFFFFFFu - kBmpHeaderSize) return false;
  header.fill(0);
  header[0] = 'B';
  header[1] = 'M';
  put32(&header[2], static_cast<std::uint32_t>(kBmpHeaderSize + imageSize));
  put32(&header[10], kBmpHeaderSize);
  put32(&header[14], 40);
  put32(&header[18], width);
  put32(&header[22], height);
  put16(&header[26], 1);
  put16(&header[28], 24);
  put32(&header[34], static_cast<std::uint32_t>(imageSize));
  put32(&header[38], 2835);
  put32(&header[42], 2835);
  return true;
}

bool writeBmp24(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                std::span<const core::Rgb> pixels, std::string* errorText) {
  return writeRows(
      path, width, height,
      [&](std::uint32_t y, std::uint8_t* bgr) {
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
          const core::Rgb c = colours[i < plane.size() ? plane[i] : 0];
          bgr[0] = c.b, bgr[1] = c.g, bgr[2] = c.r;
        }
      },
      errorText);
}

std::string bmpNameFor(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return name;
  const std::string pattern = path.substr(dot);  // "." and the extension
  std::string result;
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
