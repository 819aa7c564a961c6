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

void MemoryPicture::drawIndexed(int x, int y, int width, int height, std::span<const std::uint8_t> indices,
                                std::span<const Rgb, 256> colours) {
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const std::size_t i = static_cast<std::size_t>(row) * width + col;
      if (i >= indices.size()) return;
      setPixel(x + col, y + row, colours[indices[i]]);
    }
}

void MemoryPicture::drawRgb(int x, int y, int width, int height, std::span<const Rgb> pixels) {
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const std::size_t i = static_cast<std::size_t>(row) * width + col;
      if (i >= pixels.size()) return;
      setPixel(x + col, y + row, pixels[i]);
    }
}

}  // namespace zen::core
