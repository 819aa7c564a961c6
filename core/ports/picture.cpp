#include "core/ports/picture.h"

#include <algorithm>
#include <array>
#include <cstring>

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

static_assert(sizeof(Rgb) == 3, "pictures are rows of three-byte pixels");

// Copies a `width` × `height` block of source items (rows top to bottom) to
// (x, y) of a `pictureWidth` × `pictureHeight` picture. The clipping is
// worked out once; only the first `count` items exist, so the copy stops at
// the end of the data. `copyRow(out, first, end)` writes items first to
// end - 1 to out, out + 1, ….
template <typename CopyRow>
void drawBlock(std::vector<Rgb>& pixels, int pictureWidth, int pictureHeight, int x, int y, int width, int height,
               std::size_t count, CopyRow copyRow) {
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
    copyRow(pixels.data() + static_cast<std::size_t>((y + row) * pictureWidth + x + firstCol),
            static_cast<std::size_t>(first), static_cast<std::size_t>(end));
  }
}

}  // namespace

void MemoryPicture::drawIndexed(int x, int y, int width, int height, std::span<const std::uint8_t> indices,
                                std::span<const Rgb, 256> colours) {
  // Each colour packed into four bytes, so that a pixel takes one store; the
  // fourth byte lands on the next pixel, which its own store then overwrites.
  // The last pixel of a row is stored as three bytes, so nothing outside the
  // block is touched.
  std::array<std::uint32_t, 256> packed;
  for (std::size_t i = 0; i < packed.size(); ++i) std::memcpy(&packed[i], &colours[i], sizeof(Rgb));
  const std::uint8_t* in = indices.data();
  drawBlock(m_aPixels, m_iWidth, m_iHeight, x, y, width, height, indices.size(),
            [&packed, in](Rgb* out, std::size_t first, std::size_t end) {
              auto* bytes = reinterpret_cast<unsigned char*>(out);
              for (std::size_t i = first; i + 1 < end; ++i, bytes += sizeof(Rgb))
                std::memcpy(bytes, &packed[in[i]], sizeof(std::uint32_t));
              std::memcpy(bytes, &packed[in[end - 1]], sizeof(Rgb));
            });
}

void MemoryPicture::drawRgb(int x, int y, int width, int height, std::span<const Rgb> pixels) {
  drawBlock(m_aPixels, m_iWidth, m_iHeight, x, y, width, height, pixels.size(),
            [in = pixels.data()](Rgb* out, std::size_t first, std::size_t end) {
              std::copy(in + first, in + end, out);
            });
}

}  // namespace zen::core
