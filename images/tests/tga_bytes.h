/*
 * Builds TGA bytes straight from RawTga fields with no checks, so tests can write headers that
 * disagree with the data after them. rawTga writes the 18-byte header little-endian in TGA field
 * order, then appends the id, colour map and pixel bytes exactly as given.
 */
#pragma once
// TGA files built byte by byte for tests, with any header values.

#include <cstdint>
#include <vector>

#include "core/little_endian.h"

namespace zen::images::testing {

// The defaults describe an uncompressed true-colour 24-bit picture with no id and no map. The
// lengths in the header are not tied to the vectors' sizes.
struct RawTga {
  std::uint8_t idLength = 0;
  std::uint8_t colourMapType = 0;
  std::uint8_t imageType = 2;
  std::uint16_t firstColourMapEntry = 0;
  std::uint16_t colourMapLength = 0;
  std::uint8_t colourMapEntrySize = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t pixelDepth = 24;
  std::uint8_t imageDescriptor = 0;
  std::vector<std::uint8_t> id, colourMap, pixels;
};

inline std::vector<std::uint8_t> rawTga(const RawTga& t) {
  std::vector<std::uint8_t> out = {t.idLength, t.colourMapType, t.imageType};
  core::putU16le(out, t.firstColourMapEntry);
  core::putU16le(out, t.colourMapLength);
  out.push_back(t.colourMapEntrySize);
  // These two zero words are the x and y origin, which RawTga has no fields for.
  core::putU16le(out, 0);
  core::putU16le(out, 0);
  core::putU16le(out, t.width);
  core::putU16le(out, t.height);
  out.push_back(t.pixelDepth);
  out.push_back(t.imageDescriptor);
  for (const auto* part : {&t.id, &t.colourMap, &t.pixels}) out.insert(out.end(), part->begin(), part->end());
  return out;
}

}  // namespace zen::images::testing
