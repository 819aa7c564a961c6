/*
 * Holds the planar bitmap handler's 8-bit picture. Create sizes the pixel vector and resets the
 * colour table to the grey ramp, and PaintPicture hands the pixels and the table to the picture
 * port together. The colour-table effects rewrite only the 256 entries and never the pixels.
 * AdjustLightness makes a round trip through hue, lightness and saturation: rgbToHls splits each
 * entry, the lightness is scaled, and HLSToRGB builds the colour again.
 */
#include "images/indexed_bitmap.h"


#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/fill_once.h"
#include "images/palette.h"
#include "images/planar_bitmap.h"

namespace zen::images {
namespace {

std::uint8_t clampComponent(double value) {
  // std::lround rounds halves away from zero before the clamp, so 254.5 becomes 255 and −0.4
  // becomes 0.
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

struct Hls {
  double hue = 0;         // degrees, 0 to 360
  double lightness = 0;   // 0 to 1
  double saturation = 0;  // 0 to 1
};

Hls rgbToHls(core::Rgb colour) {
  const double r = colour.r / 255.0, g = colour.g / 255.0, b = colour.b / 255.0;
  const double high = std::max({r, g, b}), low = std::min({r, g, b});
  Hls hls;
  hls.lightness = (high + low) / 2;
  if (high == low) return hls;  // a grey: no hue, no saturation
  const double range = high - low;
  // Example: pure red (1, 0, 0) has lightness 0.5 and range 1, so its saturation is 1 ÷ (1 + 0) =
  // 1.
  hls.saturation = hls.lightness <= 0.5 ? range / (high + low) : range / (2 - high - low);
  // The hue starts out in sixths of the circle, offset by 0, 2 or 4 according to the highest
  // component. It is then turned into degrees, and a negative result (red highest, blue above
  // green) wraps by 360.
  if (r == high)
    hls.hue = (g - b) / range;
  else if (g == high)
    hls.hue = 2 + (b - r) / range;
  else
    hls.hue = 4 + (r - g) / range;
  hls.hue *= 60;
  if (hls.hue < 0) hls.hue += 360;
  return hls;
}

// One component of HLSToRGB: where `hue` falls between the two levels.
double hueComponent(double low, double high, double hue) {
  // std::fmod keeps the sign of its argument, so hue − 120 for a hue below 120 comes out negative;
  // the next line brings it back into 0-360.
  hue = std::fmod(hue, 360.0);
  if (hue < 0) hue += 360;
  if (hue < 60) return low + (high - low) * hue / 60;
  if (hue < 180) return high;
  if (hue < 240) return low + (high - low) * (240 - hue) / 60;
  return low;
}

}  // namespace

core::Rgb HLSToRGB(double hue, double lightness, double saturation) {
  if (saturation == 0) {
    const std::uint8_t level = clampComponent(lightness * 255);
    return {level, level, level};
  }
  // Example: lightness 0.25 and saturation 1 at hue 0 give high 0.5 and low 0. Red looks at hue
  // 120 and takes high (127.5, which rounds to 128), green looks at 0 and takes low, and blue
  // looks at 240 and takes low, giving (128, 0, 0).
  const double high = lightness <= 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
  const double low = 2 * lightness - high;
  return {clampComponent(hueComponent(low, high, hue + 120) * 255), clampComponent(hueComponent(low, high, hue) * 255),
          clampComponent(hueComponent(low, high, hue - 120) * 255)};
}

bool IndexedBitmap::Create(std::int32_t lWidth, std::int32_t lHeight) {
  ClearUp();
  m_aColours = greyRamp();
  // The colour table is already reset here, so a refused size still leaves the grey ramp, with no
  // bitmap.
  if (lWidth <= 0 || lHeight <= 0) return false;
  // The product is taken in 64 bits, so two large sides cannot overflow before the limit check.
  const std::uint64_t count = std::uint64_t(lWidth) * std::uint64_t(lHeight);
  if (count > kMaxPicturePixels) return false;
  // Reserving first means data() already names the buffer that assign fills, with no reallocation
  // in between.
  m_aPixels.reserve(static_cast<std::size_t>(count));  // allocated, not yet touched
  core::adviseFillOnce(m_aPixels.data(), static_cast<std::size_t>(count));
  m_aPixels.assign(static_cast<std::size_t>(count), 0);
  m_iWidth = lWidth;
  m_iHeight = lHeight;
  return true;
}

void IndexedBitmap::ClearUp() {
  // Assigning an empty vector also drops the capacity, which clear() would keep.
  m_aPixels = {};  // gives the memory back
  m_iWidth = m_iHeight = 0;
}

// Example: width 5 gives (5 + 3) & ~3 = 8, and width 8 stays 8.
std::int32_t IndexedBitmap::BytesPerScanLine() const { return (m_iWidth + 3) & ~3; }

void IndexedBitmap::PaintPicture(core::Picture& lHDC) const {
  if (exists()) lHDC.drawIndexed(0, 0, m_iWidth, m_iHeight, m_aPixels, m_aColours);
}

std::int32_t IndexedBitmap::Color(int nIndex) const {
  if (nIndex < 0 || nIndex >= kColourCount) return -1;
  return static_cast<std::int32_t>(toColourValue(m_aColours[static_cast<std::size_t>(nIndex)]));
}

void IndexedBitmap::Color(int nIndex, std::uint32_t lColor) {
  if (nIndex >= 0 && nIndex < kColourCount) m_aColours[static_cast<std::size_t>(nIndex)] = toRgb(lColor);
}

void IndexedBitmap::Fade(std::int32_t lAmount) {
  auto fade = [&](std::uint8_t c) {
    // The 64-bit product cannot overflow for any amount. A negative amount gives 0, and one above
    // 255 brightens up to 255. Example: 200 × 128 ÷ 255 = 100.
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(std::int64_t{c} * lAmount / 255, 0, 255));
  };
  for (core::Rgb& c : m_aColours) c = {fade(c.r), fade(c.g), fade(c.b)};
}

void IndexedBitmap::GrayScale() {
  for (core::Rgb& c : m_aColours) {
    // The weights add up to 1000, so white gives exactly 255. Example: a weighted sum of 1500
    // leaves level 1 with rest 500; 1 is odd, so the level becomes 2.
    const unsigned weighted = c.r * 222u + c.g * 707u + c.b * 71u;
    unsigned level = weighted / 1000;
    const unsigned rest = weighted % 1000;
    if (rest > 500 || (rest == 500 && level % 2 == 1)) ++level;
    const auto grey = static_cast<std::uint8_t>(level);
    c = {grey, grey, grey};
  }
}

void IndexedBitmap::Invert() {
  for (core::Rgb& c : m_aColours)
    c = {static_cast<std::uint8_t>(255 - c.r), static_cast<std::uint8_t>(255 - c.g),
         static_cast<std::uint8_t>(255 - c.b)};
}

void IndexedBitmap::AdjustLightness(std::int32_t lAmount) {
  for (core::Rgb& c : m_aColours) {
    const Hls hls = rgbToHls(c);
    // A scaled lightness above 1 is accepted; HLSToRGB's clamp keeps the components at 255 or
    // less.
    c = HLSToRGB(hls.hue, hls.lightness * lAmount / 100.0, hls.saturation);
  }
}

}  // namespace zen::images
