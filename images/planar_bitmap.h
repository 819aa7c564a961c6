#pragma once
// The planar bitmap: the game's two-dimensional picture resource.
//
// Layout (little-endian, D = the data size field):
//   0        56    bitmap header: fourteen u32 (offsets below)
//   56       D     pixel block: rows top to bottom, pixels left to right, no
//                  row padding; every pixel takes bytes-per-pixel bytes
//   56+D     56    palette header  } the palette block, present in pictures
//   112+D    3072  palette table   } drawn through a palette (palette.h)
//
// Format notes: byte 0 of a pixel is its colour index (a grey level when the
// picture has no palette); byte 1, when a pixel has two bytes or more, is the
// "second plane", an 8-bit value that is not a colour; further bytes of a
// pixel are skipped. Nothing after the palette block belongs to the picture.
//
// The explorer's preview and the TGA converter read the format with a few
// documented differences; `ReadOptions` names each of them, and one reader
// serves both (`kExplorerReading`, `kConverterReading`).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/byte_source.h"
#include "core/ports/picture.h"
#include "images/palette.h"
#include "images/picture_limits.h"

namespace zen::images {

inline constexpr std::size_t kBitmapHeaderSize = 56;

// Field offsets inside the bitmap header; the fields between them are unused.
namespace bitmap_field {
inline constexpr std::size_t kMagic = 0;
inline constexpr std::size_t kClassId = 4;
inline constexpr std::size_t kFormatCode = 28;
inline constexpr std::size_t kWidth = 36;
inline constexpr std::size_t kHeight = 40;
inline constexpr std::size_t kBytesPerPixel = 44;
inline constexpr std::size_t kDataSize = 48;
}  // namespace bitmap_field

// Format code of a grey-level picture that has no palette block.
inline constexpr std::uint32_t kGreyFormatCode = 8;

struct BitmapHeader {
  std::uint32_t magic = 0;
  std::uint32_t classId = 0;
  std::uint32_t formatCode = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bytesPerPixel = 0;
  std::uint32_t dataSize = 0;

  // The resource magic and the planar bitmap class.
  bool isPlanarBitmap() const;
};

// Reads the header at the start of `file`; a shorter file leaves the missing fields 0.
BitmapHeader readBitmapHeader(std::span<const std::uint8_t> file);

// How a reader decides that the picture has a palette.
enum class PaletteDetection {
  ByPaletteHeader,  // the 56 bytes after the pixel block name a palette and all 3128 bytes are there
  ByFormatCode,     // any format code but 8; the table is used as far as the file holds it, black beyond
};

// How many pixels a reader takes from the pixel block.
enum class PixelCount {
  WidthTimesHeight,  // exactly the picture's pixels; those the block does not hold are 0
  DataSize,          // data size ÷ bytes per pixel, whatever the width and height say
};

// What a bytes-per-pixel field of 0 means.
enum class ZeroBytesPerPixel {
  EveryPixelFromTheFirst,  // the reading position never advances: every pixel is bytes 0 and 1
  OneByte,                 // the picture has one byte per pixel
};

// What a pixel block shorter than its data size (the file ends early) gives.
enum class ShortPixelBlock {
  Refuse,          // the picture is not read
  UseBytesPresent  // the pixel block is the bytes the file holds
};

struct ReadOptions {
  PaletteDetection palette;
  PixelCount pixels;
  ZeroBytesPerPixel zeroBytesPerPixel;
  ShortPixelBlock shortPixelBlock;
  // The allocation limit: the largest picture (width × height) a reading of
  // PixelCount::WidthTimesHeight builds planes for; pixels beyond the file
  // read as 0 and still take memory. (A reading of PixelCount::DataSize takes
  // only the pixels the file holds.) By default the largest picture of all
  // (picture_limits.h).
  std::uint64_t maxPicturePixels = kMaxPicturePixels;
  // Open as: the caller has chosen this reader whatever the header's magic
  // and class say, so they are not checked; every other check stays.
  bool trustIdentity = false;
};

// The explorer's preview: the palette block decides, the picture is width × height.
inline constexpr ReadOptions kExplorerReading{PaletteDetection::ByPaletteHeader, PixelCount::WidthTimesHeight,
                                              ZeroBytesPerPixel::EveryPixelFromTheFirst, ShortPixelBlock::Refuse};
// The TGA converter: the format code decides, the data size counts the pixels.
inline constexpr ReadOptions kConverterReading{PaletteDetection::ByFormatCode, PixelCount::DataSize,
                                               ZeroBytesPerPixel::OneByte, ShortPixelBlock::UseBytesPresent};

// What a reading decides from the header and the palette block, before any
// pixel is read.
enum class ReadStatus {
  Ok,
  NotPlanarBitmap,      // wrong magic or class identifier
  PixelBlockTruncated,  // the file ends inside the pixel block (ShortPixelBlock::Refuse)
  BadSize,              // width or height not positive, or the picture above the options'
                        // maxPicturePixels (PixelCount::WidthTimesHeight)
};

struct BitmapLayout {
  ReadStatus status = ReadStatus::NotPlanarBitmap;
  BitmapHeader header;
  bool hasPalette = false;
  // Colour of each colour-plane value: the palette's third colours, or the grey ramp.
  std::array<core::Rgb, kPaletteEntryCount> colours{};
  std::uint64_t pixelCount = 0;   // pixels the reading takes
  std::uint64_t pixelStep = 0;    // bytes from one pixel to the next (0: every pixel is the first)
  bool hasSecondPlane = false;    // pixels are not one byte
};

// Reads the header and decides the palette, the colours and the pixel count.
BitmapLayout readBitmapLayout(core::ByteSource& file, const ReadOptions& options);

// Delivers the planes of a layout whose status is Ok, in order, in pieces of
// at most `piecePixels` pixels: byte 0 of each pixel to `colour` and, when
// the layout has a second plane, byte 1 to `second` (empty otherwise). Bytes
// that the pixel block does not hold read as 0. `deliver` returns false to
// stop; so does readPlanes.
using PlaneSink = std::function<bool(std::span<const std::uint8_t> colour, std::span<const std::uint8_t> second)>;
bool readPlanes(core::ByteSource& file, const BitmapLayout& layout, std::size_t piecePixels, const PlaneSink& deliver);

// A whole picture in memory.
struct PlanarBitmap {
  BitmapHeader header;
  bool hasPalette = false;
  std::array<core::Rgb, kPaletteEntryCount> colours{};
  std::vector<std::uint8_t> colourPlane;  // byte 0 of every pixel read, in order
  std::vector<std::uint8_t> secondPlane;  // byte 1 of every pixel read; empty for one-byte pixels
};

struct BitmapReadResult {
  ReadStatus status = ReadStatus::NotPlanarBitmap;
  PlanarBitmap bitmap;  // filled when status is Ok
};

// Reads the whole picture, its planes in memory.
BitmapReadResult readPlanarBitmap(core::ByteSource& file, const ReadOptions& options);
BitmapReadResult readPlanarBitmap(std::span<const std::uint8_t> file, const ReadOptions& options);

}  // namespace zen::images
