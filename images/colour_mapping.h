#pragma once
// Bringing true-colour pixels to a palette of at most 256 colours: a palette
// of the picture's own by median cut, and every pixel to its nearest palette
// colour as the eye judges it (distance in CIE Lab), with or without
// Floyd-Steinberg error diffusion.

#include <cstdint>
#include <span>
#include <vector>

#include "core/ports/picture.h"

namespace zen::images {

// At most `maxColours` (1-256) colours that stand for the RGB pixels (three
// bytes each): the colour cube is split, box by box, across the longest side
// of the box holding the most pixels, at its median; each box gives its mean.
// A picture of no more distinct colours than that gets exactly its colours.
std::vector<core::Rgb> medianCutPalette(std::span<const std::uint8_t> rgbPixels, std::size_t maxColours);

// The palette index of every RGB pixel of a `width`-wide picture. `dither`
// spreads each pixel's error to its neighbours (Floyd-Steinberg); without it
// every pixel simply takes its nearest colour.
std::vector<std::uint8_t> mapToPalette(std::span<const std::uint8_t> rgbPixels, std::uint32_t width,
                                       std::span<const core::Rgb> palette, bool dither);

}  // namespace zen::images
