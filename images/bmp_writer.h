#pragma once
// Uncompressed 24-bit BMP pictures, as the explorer saves its previews.
//
// Layout (little-endian): a 14-byte file header ("BM", file size, two
// reserved words, pixel offset 54), a 40-byte info header (size 40, width,
// height as a positive number so that rows run bottom-up, 1 plane, 24 bits,
// no compression, image size, 2835 pixels per metre both ways, no colour
// table), then the rows from the bottom one up, each pixel blue, green, red,
// each row padded with zeros to a multiple of 4 bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/ports/picture.h"

namespace zen::images {

inline constexpr std::size_t kBmpHeaderSize = 54;

// Bytes of one stored row: 3 × width rounded up to a multiple of 4.
std::uint64_t bmpRowPitch(std::uint32_t width);

// The two headers of a picture of `width` × `height`; false when the file
// would pass the 4 GiB its size fields can hold.
bool bmpHeader(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, kBmpHeaderSize>& header);

// Writes `pixels` (rows top to bottom, width × height of them) as a BMP file
// through core::OutputFile: a failure leaves any old file untouched and gives
// false with the system's reason in `*errorText`.
bool writeBmp24(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                std::span<const core::Rgb> pixels, std::string* errorText = nullptr);

// The same for a plane of 8-bit values drawn through 256 colours.
bool writeBmp24(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                std::span<const std::uint8_t> plane, std::span<const core::Rgb, 256> colours,
                std::string* errorText = nullptr);

// The name proposed for a preview's BMP: the name part of `path` (after its
// last "/") with every occurrence of "." and the path's extension (the text
// after its last ".") replaced by ".bmp": "/x/a.btm.btm" gives "a.bmp.bmp".
std::string bmpNameFor(const std::string& path);

// The shared save dialog's filter for previews.
inline constexpr const char* kBmpFilter = "Bitmap 24 bits (*.bmp)|*.bmp";

}  // namespace zen::images
