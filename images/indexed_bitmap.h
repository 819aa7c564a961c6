#pragma once
// The planar bitmap handler's picture: an 8-bit bitmap, one colour index per
// pixel, drawn through a 256-entry colour table. The handler keeps it after
// the first preview, so that later previews and saves never read the file.
//
// The rows lie top to bottom without padding, as the picture port takes them;
// BytesPerScanLine() still gives the 4-byte-aligned row pitch that a stored
// 8-bit bitmap of this width has.
//
// Colour values in and out are laid out 0x00BBGGRR; the top byte of a value
// given to Color() plays no part.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/ports/picture.h"

namespace zen::images {

class IndexedBitmap {
 public:
  static constexpr int kColourCount = 256;

  // Replaces any earlier bitmap by one of `lWidth` × `lHeight` pixels of
  // index 0, its colour table the grey ramp (entry i is grey level i). False,
  // and no bitmap, when a side is not positive or the picture would be larger
  // than the planar bitmap reader ever builds.
  bool Create(std::int32_t lWidth, std::int32_t lHeight);
  // Frees the bitmap; its size becomes 0 × 0 (the colour table stays).
  void ClearUp();
  bool exists() const { return m_iWidth > 0; }

  std::int32_t width() const { return m_iWidth; }
  std::int32_t height() const { return m_iHeight; }
  // The row pitch of the stored form: width rounded up to a multiple of 4.
  std::int32_t BytesPerScanLine() const;

  // The pixels, rows top to bottom, width() indices each.
  std::span<std::uint8_t> pixels() { return m_aPixels; }
  std::span<const std::uint8_t> pixels() const { return m_aPixels; }
  const std::array<core::Rgb, kColourCount>& colours() const { return m_aColours; }

  // Copies the bitmap into `lHDC` with its top-left corner at (0, 0), in one
  // block; whatever lies outside the picture is clipped.
  void PaintPicture(core::Picture& lHDC) const;

  // Colour entry `nIndex` as 0x00BBGGRR, or -1 for an index outside 0-255.
  std::int32_t Color(int nIndex) const;
  // Sets colour entry `nIndex` from a value laid out 0x00BBGGRR; an index
  // outside 0-255 is ignored.
  void Color(int nIndex, std::uint32_t lColor);

  // Colour-table effects: the pixels stay as they are.
  // Every component becomes component × `lAmount` ÷ 255, truncated toward
  // zero and kept within 0-255.
  void Fade(std::int32_t lAmount);
  // Every entry becomes grey of level (red × 222 + green × 707 + blue × 71) ÷
  // 1000, rounded to the nearest whole number, halves to the even neighbour.
  void GrayScale();
  // Every component becomes 255 − component.
  void Invert();
  // Every entry's lightness (hue, lightness, saturation) is multiplied by
  // `lAmount` ÷ 100; the components are kept within 0-255.
  void AdjustLightness(std::int32_t lAmount);
  // Takes the colour table of `cDib`.
  void CopyPalette(const IndexedBitmap& cDib) { m_aColours = cDib.m_aColours; }

 private:
  std::int32_t m_iWidth = 0;
  std::int32_t m_iHeight = 0;
  std::vector<std::uint8_t> m_aPixels;
  std::array<core::Rgb, kColourCount> m_aColours{};
};

// Hue (0 to 360 degrees), lightness and saturation (0 to 1 each) to red,
// green and blue in 0-255.
core::Rgb HLSToRGB(double hue, double lightness, double saturation);

}  // namespace zen::images
