#include "core/ports/picture.h"

#include <algorithm>

namespace zen::core {

void MemoryPicture::resize(int width, int height) {
  m_iWidth = std::max(width, 0);
  m_iHeight = std::max(height, 0);
  m_aPixels.assign(static_cast<std::size_t>(m_iWidth) * m_iHeight, Rgb{});
}

void MemoryPicture::clear(Rgb colour) { std::fill(m_aPixels.begin(), m_aPixels.end(), colour); }

void MemoryPicture::setPixel(int x, int y, Rgb colour) {
  if (x >= 0 && y >= 0 && x < m_iWidth && y < m_iHeight)
    m_aPixels[static_cast<std::size_t>(y) * m_iWidth + x] = colour;
}

namespace {

// Copies a `width` × `height` block whose item i (rows top to bottom) is
// `item(i)` to (x, y) of a `pictureWidth` × `pictureHeight` picture. The
// clipping is worked out once; only the first `count` items exist, so the
// copy stops at the end of the data.
template <typename Item>
void drawBlock(std::vector<Rgb>& pixels, int pictureWidth, int pictureHeight, int x, int y, int width, int height,
               std::size_t count, Item item) {
  if (width <= 0 || height <= 0) return;
  const std::int64_t firstCol = std::max<std::int64_t>(0, -std::int64_t{x});
  const std::int64_t endCol = std::min<std::int64_t>(width, std::int64_t{pictureWidth} - x);
  const std::int64_t firstRow = std::max<std::int64_t>(0, -std::int64_t{y});
  const std::int64_t endRow = std::min<std::int64_t>(height, std::int64_t{pictureHeight} - y);
  if (firstCol >= endCol) return;
  for (std::int64_t row = firstRow; row < endRow; ++row) {
    const std::uint64_t first = static_cast<std::uint64_t>(row * width + firstCol);
    if (first >= count) return;
    const std::uint64_t end = std::min<std::uint64_t>(static_cast<std::uint64_t>(row * width + endCol), count);
    Rgb* out = pixels.data() + static_cast<std::size_t>((y + row) * pictureWidth + x + firstCol);
    for (std::uint64_t i = first; i < end; ++i) *out++ = item(static_cast<std::size_t>(i));
  }
}

}  // namespace

void MemoryPicture::drawIndexed(int x, int y, int width, int height, std::span<const std::uint8_t> indices,
                                std::span<const Rgb, 256> colours) {
  // Plain pointers held by value: stores of byte-sized colours could otherwise
  // alias the spans and make every pixel reload them.
  drawBlock(m_aPixels, m_iWidth, m_iHeight, x, y, width, height, indices.size(),
            [in = indices.data(), table = colours.data()](std::size_t i) { return table[in[i]]; });
}

void MemoryPicture::drawRgb(int x, int y, int width, int height, std::span<const Rgb> pixels) {
  drawBlock(m_aPixels, m_iWidth, m_iHeight, x, y, width, height, pixels.size(),
            [in = pixels.data()](std::size_t i) { return in[i]; });
}

}  // namespace zen::core
