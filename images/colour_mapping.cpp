/*
 * Builds a palette of up to 256 colours for an RGB picture by median cut, and maps each pixel to
 * an index by nearest colour in CIE Lab, optionally diffusing the error. medianCutPalette counts
 * distinct colours from sorted packed keys, splits index ranges of that list into boxes and
 * averages each box. mapToPalette converts the palette to Lab once through NearestColour, which
 * caches answers per RGB value, then walks the pixels in row order. The palette it receives need
 * not come from medianCutPalette.
 */
#include "images/colour_mapping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace zen::images {

namespace {

struct Lab {
  float l, a, b;
};

// sRGB (D65) to CIE L*a*b*.
Lab toLab(float r, float g, float b) {
  // Undoes the sRGB gamma: values up to 0.04045 of full scale lie on the straight segment, and
  // higher ones on the 2.4 power curve.
  const auto linear = [](float c) {
    c /= 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
  };
  const float rl = linear(r), gl = linear(g), bl = linear(b);
  // X and Z are divided by the D65 white's X and Z, so white (255,255,255) gives about 1 in all
  // three and L* 100.
  const float x = (0.4124f * rl + 0.3576f * gl + 0.1805f * bl) / 0.95047f;
  const float y = 0.2126f * rl + 0.7152f * gl + 0.0722f * bl;
  const float z = (0.0193f * rl + 0.1192f * gl + 0.9505f * bl) / 1.08883f;
  // Below 0.008856 the linear segment of the Lab definition stands in for the cube root.
  const auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
  const float fx = f(x), fy = f(y), fz = f(z);
  return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

// Nearest palette colour in Lab, remembered per RGB value: pictures repeat their colours.
class NearestColour {
 public:
  explicit NearestColour(std::span<const core::Rgb> palette) {
    // Indices are one byte, so a palette outside 1 to 256 colours throws invalid_argument.
    if (palette.empty() || palette.size() > 256) throw std::invalid_argument("a palette has 1 to 256 colours");
    for (const core::Rgb& c : palette) m_palette.push_back(toLab(c.r, c.g, c.b));
  }
  std::uint8_t operator()(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Packs the components into 24 bits as the cache key: (1,2,3) gives 0x010203.
    const std::uint32_t key = (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
    if (const auto it = m_known.find(key); it != m_known.end()) return it->second;
    const Lab lab = toLab(r, g, b);
    std::size_t best = 0;
    // The strict < keeps the lowest index among equally near colours.
    float bestDistance = INFINITY;
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
      const float dl = lab.l - m_palette[i].l, da = lab.a - m_palette[i].a, db = lab.b - m_palette[i].b;
      const float d = dl * dl + da * da + db * db;
      if (d < bestDistance) bestDistance = d, best = i;
    }
    // The cache stops growing at 2^20 entries; new colours after that are still matched, just not
    // remembered.
    if (m_known.size() < (1u << 20)) m_known.emplace(key, static_cast<std::uint8_t>(best));
    return static_cast<std::uint8_t>(best);
  }

 private:
  std::vector<Lab> m_palette;
  std::unordered_map<std::uint32_t, std::uint8_t> m_known;
};

// A box of the colour cube: a run of the distinct colours, each with its pixel count.
struct ColourCount {
  std::array<std::uint8_t, 3> rgb;
  std::uint32_t count;
};
struct Box {
  std::size_t begin, end;
  std::uint64_t pixels;
};

}  // namespace

std::vector<core::Rgb> medianCutPalette(std::span<const std::uint8_t> rgbPixels, std::size_t maxColours) {
  maxColours = std::clamp<std::size_t>(maxColours, 1, 256);
  // The distinct colours with their pixel counts, from the sorted colours of
  // all pixels: four bytes a pixel, whatever the picture holds.
  std::vector<std::uint32_t> keys;
  keys.reserve(rgbPixels.size() / 3);
  // Trailing bytes that do not make a whole pixel are ignored.
  for (std::size_t i = 0; i + 2 < rgbPixels.size(); i += 3)
    keys.push_back((std::uint32_t{rgbPixels[i]} << 16) | (std::uint32_t{rgbPixels[i + 1]} << 8) | rgbPixels[i + 2]);
  // Sorting brings equal keys together, so each run becomes one ColourCount: keys 5, 5, 9 give key
  // 5 with count 2 and key 9 with count 1.
  std::sort(keys.begin(), keys.end());
  std::vector<ColourCount> colours;
  for (std::size_t i = 0; i < keys.size();) {
    std::size_t j = i;
    while (j < keys.size() && keys[j] == keys[i]) ++j;
    const std::uint32_t key = keys[i];
    colours.push_back({{std::uint8_t(key >> 16), std::uint8_t(key >> 8), std::uint8_t(key)}, std::uint32_t(j - i)});
    i = j;
  }
  keys = {};
  // Input with no whole pixel gives a one-colour palette of a default Rgb.
  if (colours.empty()) return {core::Rgb{}};

  std::vector<Box> boxes{{0, colours.size(), rgbPixels.size() / 3}};
  while (boxes.size() < maxColours) {
    // The most crowded box that can still be split.
    Box* widest = nullptr;
    for (Box& box : boxes)
      if (box.end - box.begin > 1 && (!widest || box.pixels > widest->pixels)) widest = &box;
    if (!widest) break;
    std::array<std::uint8_t, 3> low{255, 255, 255}, high{0, 0, 0};
    for (std::size_t i = widest->begin; i < widest->end; ++i)
      for (int c = 0; c < 3; ++c) {
        low[c] = std::min(low[c], colours[i].rgb[c]);
        high[c] = std::max(high[c], colours[i].rgb[c]);
      }
    int axis = 0;
    // The split axis is the component with the widest spread in the box; ties keep the earlier of
    // red, green, blue.
    for (int c = 1; c < 3; ++c)
      if (high[c] - low[c] > high[axis] - low[axis]) axis = c;
    const auto first = colours.begin() + static_cast<std::ptrdiff_t>(widest->begin);
    const auto last = colours.begin() + static_cast<std::ptrdiff_t>(widest->end);
    // Boxes are disjoint index ranges of colours, so sorting this range along the axis leaves
    // other boxes intact.
    std::sort(first, last, [axis](const auto& x, const auto& y) { return x.rgb[axis] < y.rgb[axis]; });
    // The median pixel, kept inside the box so both halves hold a colour.
    std::uint64_t seen = 0;
    std::size_t split = widest->begin + 1;
    // The loop stops before the last colour, so the upper box keeps at least one colour. Counts 1,
    // 1 and 6 reach only 2 of 8 pixels by then, so the boxes hold 2 and 6 pixels.
    for (std::size_t i = widest->begin; i < widest->end - 1; ++i) {
      seen += colours[i].count;
      split = i + 1;
      if (seen * 2 >= widest->pixels) break;
    }
    // widest is updated before push_back, which may reallocate boxes and leave the pointer
    // dangling.
    const Box upper{split, widest->end, widest->pixels - seen};
    widest->end = split;
    widest->pixels = seen;
    boxes.push_back(upper);
  }

  std::vector<core::Rgb> palette;
  for (const Box& box : boxes) {
    std::array<std::uint64_t, 3> sum{};
    std::uint64_t n = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
      for (int c = 0; c < 3; ++c) sum[c] += std::uint64_t{colours[i].rgb[c]} * colours[i].count;
      n += colours[i].count;
    }
    // Each box holds at least one pixel, so n is never 0. Adding n/2 rounds the pixel-weighted
    // mean to nearest: a sum of 3 over 2 pixels gives 2.
    palette.push_back({std::uint8_t((sum[0] + n / 2) / n), std::uint8_t((sum[1] + n / 2) / n),
                       std::uint8_t((sum[2] + n / 2) / n)});
  }
  return palette;
}

std::vector<std::uint8_t> mapToPalette(std::span<const std::uint8_t> rgbPixels, std::uint32_t width,
                                       std::span<const core::Rgb> palette, bool dither) {
  NearestColour nearest(palette);
  const std::size_t count = rgbPixels.size() / 3;
  std::vector<std::uint8_t> indices(count);
  if (!dither) {
    for (std::size_t i = 0; i < count; ++i)
      indices[i] = nearest(rgbPixels[3 * i], rgbPixels[3 * i + 1], rgbPixels[3 * i + 2]);
    return indices;
  }
  // Errors carried to this row and the next, per pixel and component.
  std::vector<float> thisRow(3 * (width + 2)), nextRow(3 * (width + 2));
  // Only whole rows are dithered; with width 0, or for pixels past the last whole row, the index
  // stays 0.
  for (std::size_t row = 0; width > 0 && row < count / width; ++row) {
    std::fill(nextRow.begin(), nextRow.end(), 0.0f);
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t p = row * width + x;
      std::array<float, 3> want{};
      std::array<std::uint8_t, 3> clamped{};
      for (int c = 0; c < 3; ++c) {
        // The wanted value with its carried error may leave 0-255. The lookup uses it rounded and
        // clamped, but the error is measured from the unclamped value.
        want[c] = rgbPixels[3 * p + c] + thisRow[3 * (x + 1) + c];
        clamped[c] = static_cast<std::uint8_t>(std::clamp(std::lround(want[c]), 0L, 255L));
      }
      const std::uint8_t index = nearest(clamped[0], clamped[1], clamped[2]);
      indices[p] = index;
      const std::array<float, 3> got{float(palette[index].r), float(palette[index].g), float(palette[index].b)};
      for (int c = 0; c < 3; ++c) {
        const float error = want[c] - got[c];
        // The Floyd-Steinberg weights send 7/16 of the error right, 3/16 below-left, 5/16 below
        // and 1/16 below-right, adding up to the whole error.
        thisRow[3 * (x + 2) + c] += error * 7 / 16;
        nextRow[3 * x + c] += error * 3 / 16;
        nextRow[3 * (x + 1) + c] += error * 5 / 16;
        nextRow[3 * (x + 2) + c] += error * 1 / 16;
      }
    }
    // After the swap, thisRow holds the errors for the coming row, and the old buffer is cleared
    // at the top of the next pass.
    std::swap(thisRow, nextRow);
  }
  return indices;
}

}  // namespace zen::images
