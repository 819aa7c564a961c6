#pragma once
// The preview picture (`oPicture`): a widget that shows an in-memory RGB
// picture at its natural size and is the Picture handlers paint into. Its
// parent, the viewport, clips it and moves it to scroll.

#include <QImage>
#include <QWidget>

#include "core/ports/picture.h"
#include "images/picture_limits.h"

namespace zen::explorer {

class QtPicture final : public QWidget, public core::Picture {
  Q_OBJECT
 public:
  // The largest picture the preview takes; a larger size leaves it empty.
  static constexpr int kMaxSide = 32768;
  static constexpr long long kMaxPixels = images::kMaxPicturePixels;

  explicit QtPicture(QWidget* parent = nullptr);

  int width() const override { return m_image.width(); }
  int height() const override { return m_image.height(); }
  void resize(int width, int height) override;
  void clear(core::Rgb colour = {}) override;
  void setPixel(int x, int y, core::Rgb colour) override;
  void drawIndexed(int x, int y, int width, int height, std::span<const std::uint8_t> indices,
                   std::span<const core::Rgb, 256> colours) override;
  void drawRgb(int x, int y, int width, int height, std::span<const core::Rgb> pixels) override;

  const QImage& image() const { return m_image; }
  core::Rgb pixel(int x, int y) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Copies `height` rows of `width` source pixels to (x, y), clipped; `source(i)`
  // gives the colour of source pixel i.
  template <class Source>
  void drawClipped(int x, int y, int width, int height, std::size_t available, Source source);

  QImage m_image;
};

}  // namespace zen::explorer
