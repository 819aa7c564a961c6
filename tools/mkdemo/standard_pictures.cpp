/*
 * Copies a row-major vector of RGB pixels into a Qt RGB888 image, then saves it into an in-memory
 * buffer in the requested format and returns those bytes. The vector must hold at least width ×
 * height entries.
 */
#include "tools/mkdemo/standard_pictures.h"

#include <QBuffer>
#include <QImage>

namespace zen::mkdemo {

std::vector<std::uint8_t> encodePicture(int width, int height, const std::vector<core::Rgb>& pixels, const char* format) {
  QImage image(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const core::Rgb& c = pixels[static_cast<std::size_t>(y) * width + x];
      image.setPixel(x, y, qRgb(c.r, c.g, c.b));
    }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Quality 90 is passed to Qt's writer; a failed save yields an empty vector.
  if (!image.save(&buffer, format, 90)) return {};
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace zen::mkdemo
