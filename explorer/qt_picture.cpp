/*
 * Implements the preview's drawing port on a QImage in 32-bit RGB format. resize reallocates the
 * image only when its size changes, and empties it past the limits. The drawing calls write
 * straight into scanlines and schedule a repaint, and paintEvent copies the damaged rectangle to
 * the screen. drawIndexed and drawRgb share one clipped copy loop that gets each colour through a
 * callback.
 */
#include "explorer/qt_picture.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace zen::explorer {

namespace {

QRgb toQRgb(core::Rgb c) { return qRgb(c.r, c.g, c.b); }

}  // namespace

QtPicture::QtPicture(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAccessibleName("Preview picture");
}

void QtPicture::resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // A side over kMaxSide or an area over kMaxPixels leaves a null image and a 0x0 widget; the
  // product is taken in long long so that 32768 x 32768 cannot overflow int.
  if (width > kMaxSide || height > kMaxSide || static_cast<long long>(width) * height > kMaxPixels) width = height = 0;
  if (width != m_image.width() || height != m_image.height())
    m_image = width && height ? QImage(width, height, QImage::Format_RGB32) : QImage();
  QWidget::resize(width, height);
  update();
}

void QtPicture::clear(core::Rgb colour) {
  m_image.fill(toQRgb(colour));
  update();
}

void QtPicture::setPixel(int x, int y, core::Rgb colour) {
  // Points outside the image are ignored, and so is every point on a null image.
  if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height()) return;
  reinterpret_cast<QRgb*>(m_image.scanLine(y))[x] = toQRgb(colour);
  update(x, y, 1, 1);
}

core::Rgb QtPicture::pixel(int x, int y) const {
  const QRgb c = m_image.pixel(x, y);
  return {static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)), static_cast<std::uint8_t>(qBlue(c))};
}

template <class Source>
void QtPicture::drawClipped(int x, int y, int width, int height, std::size_t available, Source source) {
  if (width <= 0 || height <= 0) return;
  // Columns col0..col1 and rows below row1 are the part of the block inside the image; e.g. x = -3
  // and width 10 on a 5-wide image give col0 3 and col1 8, written to columns 0..4.
  const int col0 = std::max(0, -x), col1 = std::min(width, m_image.width() - x);
  const int row1 = std::min(height, m_image.height() - y);
  for (int row = std::max(0, -y); row < row1 && col0 < col1; ++row) {
    const std::size_t first = static_cast<std::size_t>(row) * width;
    if (first >= available) break;  // the source ends early
    QRgb* line = reinterpret_cast<QRgb*>(m_image.scanLine(y + row)) + x;
    // A short source cuts the last row: with width 10 and 25 pixels available, row 2 starts at 20
    // and copies only columns below 5.
    const int end = static_cast<int>(std::min<std::size_t>(col1, available - first));
    for (int col = col0; col < end; ++col) line[col] = source(first + col);
  }
  update();
}

void QtPicture::drawIndexed(int x, int y, int width, int height, std::span<const std::uint8_t> indices,
                            std::span<const core::Rgb, 256> colours) {
  QRgb table[256];
  // The palette is converted once, so each pixel costs only a table lookup.
  for (int i = 0; i < 256; ++i) table[i] = toQRgb(colours[i]);
  drawClipped(x, y, width, height, indices.size(), [&](std::size_t i) { return table[indices[i]]; });
}

void QtPicture::drawRgb(int x, int y, int width, int height, std::span<const core::Rgb> pixels) {
  drawClipped(x, y, width, height, pixels.size(), [&](std::size_t i) { return toQRgb(pixels[i]); });
}

void QtPicture::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // With WA_OpaquePaintEvent set, Qt does not clear the widget, so a null image must paint the
  // background itself.
  if (m_image.isNull()) {
    painter.fillRect(rect(), palette().window());
    return;
  }
  painter.drawImage(event->rect(), m_image, event->rect());
}

}  // namespace zen::explorer
