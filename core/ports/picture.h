#pragma once
// Picture port: the in-memory RGB picture that handlers paint their previews
// into. The explorer shows it; tests look at its pixels. A null pointer stands
// for "no picture".

#include <cstdint>
#include <span>
#include <vector>

namespace zen::core {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

class Picture {
 public:
  virtual ~Picture() = default;

  virtual int width() const = 0;
  virtual int height() const = 0;
  // Gives the picture a new size; its content is then undefined until cleared.
  virtual void resize(int width, int height) = 0;
  virtual void clear(Rgb colour = {}) = 0;
  // Writes one pixel; positions outside the picture are ignored.
  virtual void setPixel(int x, int y, Rgb colour) = 0;
  // Copies a bitmap of 8-bit colour indices (rows top to bottom, `width`
  // indices each) through `colours`, its top-left corner at (x, y); the part
  // outside the picture is clipped.
  virtual void drawIndexed(int x, int y, int width, int height, std::span<const std::uint8_t> indices,
                           std::span<const Rgb, 256> colours) = 0;
  // The same for a bitmap of RGB pixels.
  virtual void drawRgb(int x, int y, int width, int height, std::span<const Rgb> pixels) = 0;
};

// A plain memory picture: what tests and the console tools draw into.
class MemoryPicture final : public Picture {
 public:
  MemoryPicture() = default;
  MemoryPicture(int width, int height) { resize(width, height); }

  int width() const override { return m_iWidth; }
  int height() const override { return m_iHeight; }
  void resize(int width, int height) override;
  void clear(Rgb colour = {}) override;
  void setPixel(int x, int y, Rgb colour) override;
  void drawIndexed(int x, int y, int width, int height, std::span<const std::uint8_t> indices,
                   std::span<const Rgb, 256> colours) override;
  void drawRgb(int x, int y, int width, int height, std::span<const Rgb> pixels) override;

  Rgb pixel(int x, int y) const { return m_aPixels[static_cast<std::size_t>(y) * m_iWidth + x]; }
  const std::vector<Rgb>& pixels() const { return m_aPixels; }

 private:
  int m_iWidth = 0;
  int m_iHeight = 0;
  std::vector<Rgb> m_aPixels;
};

}  // namespace zen::core
