/*
 * Turns value noise into a shaded terrain picture. heightAt sums six octaves of hashed-lattice
 * noise into a height in 0..1, and terrainPalette lays eight altitude bands of 32 shades into
 * consecutive palette entries. landscape picks each pixel's band from its height and its shade
 * from how much higher it is than its north-west neighbour, then stores band × 32 + shade in the
 * colour plane and the height in the second plane. The largest index, 7 × 32 + 31 = 255, still
 * fits a byte.
 */
#include "tools/mkdemo/landscape.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zen::mkdemo {

namespace {

constexpr int kShades = 32;
struct Band {
  double top;  // heights below this (0..1) belong to the band
  double r, g, b;
};
// The tops must rise from band to band. Heights are clamped to 1 and snow's top is 2.00, so the
// band search in landscape always stops at the last band at the latest.
constexpr std::array<Band, 8> kBands{{
    {0.30, 20, 50, 120},    // deep water
    {0.36, 40, 100, 170},   // shallow water
    {0.40, 210, 190, 130},  // sand
    {0.55, 90, 160, 60},    // grass
    {0.68, 40, 110, 40},    // forest
    {0.80, 120, 100, 80},   // rock
    {0.90, 150, 140, 130},  // high rock
    {2.00, 245, 245, 250},  // snow
}};

std::uint32_t colourValue(double r, double g, double b) {
  auto c = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)); };
  return c(r) | (c(g) << 8) | (c(b) << 16);
}

// Smooth value noise from a hashed lattice.
double lattice(int x, int y) {
  // Unsigned multiplication wraps modulo 2^32, and negative coordinates convert the same way, so x
  // - 1 at the left edge still hashes. The low 16 bits divided by 65535 give a value in 0..1.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

double noise(double x, double y) {
  const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  const double fx = x - xi, fy = y - yi;
  // Smoothstep 3f² − 2f³ flattens the blend at lattice points. For example, fx = 0.25 gives sx =
  // 0.15625, and fx = 0.5 gives 0.5.
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double top = lattice(xi, yi) + sx * (lattice(xi + 1, yi) - lattice(xi, yi));
  const double bottom = lattice(xi, yi + 1) + sx * (lattice(xi + 1, yi + 1) - lattice(xi, yi + 1));
  return top + sy * (bottom - top);
}

double heightAt(double x, double y) {
  // Amplitudes run 0.5, 0.25, down to 0.015625, summing to about 0.98. The first octave's lattice
  // spacing is 48 pixels. The remap then stretches the range: a sum of 0.15 becomes 0, and about
  // 0.89 becomes 1.
  double h = 0, amplitude = 0.5, frequency = 1.0 / 48;
  for (int octave = 0; octave < 6; ++octave, amplitude *= 0.5, frequency *= 2) h += amplitude * noise(x * frequency, y * frequency);
  return std::clamp((h - 0.15) * 1.35, 0.0, 1.0);
}

}  // namespace

images::PaletteTable terrainPalette() {
  images::PaletteTable table{};
  for (std::size_t band = 0; band < kBands.size(); ++band)
    for (int shade = 0; shade < kShades; ++shade) {
      const Band& c = kBands[band];
      // Shade 0 gets 0.3 of the band colour and shade 31 the full colour.
      const double light = 0.3 + 0.7 * shade / (kShades - 1);
      images::PaletteEntry& e = table[band * kShades + shade];
      e.first = colourValue(c.r * 0.5, c.g * 0.5, c.b * 0.5);
      e.second = colourValue(c.r, c.g, c.b);
      e.third = colourValue(c.r * light, c.g * light, c.b * light);
    }
  return table;
}

images::PlanarBitmapImage landscape(std::uint32_t width, std::uint32_t height) {
  images::PlanarBitmapImage image;
  image.width = width;
  image.height = height;
  image.palette = terrainPalette();
  image.colourPlane.resize(std::size_t{width} * height);
  image.secondPlane.resize(std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const double h = heightAt(x, y);
      // The first two bands, heights below 0.36, are water and get no slope shading.
      const bool water = h < kBands[1].top;
      // Light from the north-west: slopes facing it are bright; water is flat.
      const double slope = water ? 0 : (h - heightAt(x - 1.0, y - 1.0)) * 40;
      // Example: a height 0.005 above the north-west neighbour gives slope 0.2, light 0.8 and
      // shade int(0.8 × 31) = 24.
      const double light = std::clamp(0.6 + slope, 0.0, 1.0);
      std::size_t band = 0;
      while (h >= kBands[band].top) ++band;
      const std::size_t i = std::size_t{y} * width + x;
      image.colourPlane[i] = static_cast<std::uint8_t>(band * kShades + static_cast<int>(light * (kShades - 1)));
      // A height of 1.0 gives 255; the second plane keeps the unshaded height.
      image.secondPlane[i] = static_cast<std::uint8_t>(h * 255);
    }
  return image;
}

}  // namespace zen::mkdemo
