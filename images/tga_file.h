#pragma once
// Uncompressed TGA pictures for the explorer's preview: the reader of the
// picture files and its own 24-bit copy of the picture it paints.
//
// Layout (little-endian): an 18-byte header (offsets in tga_field), the image
// ID (ID length bytes), the colour map when the colour map type is 1 (colour
// map length entries of colour map entry size bits each, rounded up to whole
// bytes), then the pixels: width × height of them, one byte (grey) or three
// (blue, green, red) each, no row padding. Rows run from the bottom of the
// picture up unless descriptor bit 5 (0x20) says the first row is the top one.
//
// Format notes: only image types 2 (true colour) and 3 (grey) without an
// image ID and with depth 8 or 24 are accepted. Which copy loop builds the
// picture depends on the depth alone: a type 3 picture of depth 24 is read
// as colour, a type 2 picture of depth 8 as grey. A colour map that a
// true-colour picture carries is skipped by its length, as the layout places
// it before the pixels. Width and height are signed 16-bit fields; a picture
// with either of them 0 or negative is recognised but never drawn.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/ports/dialogs.h"
#include "core/ports/picture.h"
#include "core/read_only_file.h"
#include "images/tga_writer.h"  // kTgaHeaderSize

namespace zen::images {

// Largest 24-bit copy (3 bytes a pixel) the reader builds: every size taken
// from a file goes through this limit before anything is allocated.
inline constexpr std::uint64_t kTgaAllocationLimit = std::uint64_t{256} << 20;

namespace tga_field {
inline constexpr std::size_t kIdLength = 0;
inline constexpr std::size_t kColourMapType = 1;
inline constexpr std::size_t kImageType = 2;
inline constexpr std::size_t kFirstColourMapEntry = 3;
inline constexpr std::size_t kColourMapLength = 5;
inline constexpr std::size_t kColourMapEntrySize = 7;
inline constexpr std::size_t kXOrigin = 8;
inline constexpr std::size_t kYOrigin = 10;
inline constexpr std::size_t kWidth = 12;
inline constexpr std::size_t kHeight = 14;
inline constexpr std::size_t kPixelDepth = 16;
inline constexpr std::size_t kImageDescriptor = 17;
}  // namespace tga_field

inline constexpr std::uint8_t kTgaTopFirst = 0x20;  // descriptor bit: first row is the top one

struct TgaHeader {
  std::uint8_t idLength = 0;
  std::uint8_t colourMapType = 0;
  std::uint8_t imageType = 0;
  std::uint16_t firstColourMapEntry = 0;
  std::uint16_t colourMapLength = 0;
  std::uint8_t colourMapEntrySize = 0;
  std::int16_t xOrigin = 0;
  std::int16_t yOrigin = 0;
  std::int16_t width = 0;
  std::int16_t height = 0;
  std::uint8_t pixelDepth = 0;
  std::uint8_t imageDescriptor = 0;
};

// Reads the header from the start of `source`; the result's second part is
// how many header bytes the source held (18 for a whole header).
std::pair<TgaHeader, std::size_t> readTgaHeader(core::ByteSource& source);

// The header is one of the pictures the reader can show.
bool isShowableTga(const TgaHeader& header);

// Where the pixels start: after the header, the image ID and a colour map.
std::uint64_t tgaPixelOffset(const TgaHeader& header);

// A built picture: rows top to bottom.
struct TgaPicture {
  int width = 0;
  int height = 0;
  std::vector<core::Rgb> pixels;
};

// Builds the picture from `source`; nothing when the depth is not 8 or 24,
// the width or height is not positive, the pixels would take more than
// `allocationLimit` bytes, or the source ends before the last pixel.
std::optional<TgaPicture> buildTgaPicture(core::ByteSource& source, const TgaHeader& header,
                                          std::uint64_t allocationLimit = kTgaAllocationLimit);

class CTGAFile {
 public:
  // `messages` tells the user about an unsupported depth; it may be null.
  // `allocationLimit` may be lowered (tests, fuzzing).
  explicit CTGAFile(core::MessageBoxes* messages = nullptr, std::uint64_t allocationLimit = kTgaAllocationLimit);

  // Opens the file (again, even for the same path) and reads its header;
  // true when it is a picture this class can show. The file stays open.
  bool Initialize(const std::string& lpPathName);
  // "TGA Bitmap : 640x480 (24 Bits/Pixel)".
  std::string Information();
  // Builds the picture on first use, then paints it at (0, 0) at its full
  // size. False with nothing painted when no file is open or the picture
  // cannot be built; an unsupported depth is told in a message box.
  bool Show(core::Picture* hDesDC);
  // Saving is done by the standard picture handler.
  bool SaveAs() { return false; }
  std::int32_t Width() { return m_header.width; }
  std::int32_t Height() { return m_header.height; }
  // Bytes of one row of a 24-bit bitmap of this width, padded to 4.
  std::int32_t BytesPerScanLine() { return (m_header.width * 3 + 3) & ~3; }

  // Read-back for saving: builds the picture when it is not built yet (no
  // message) and answers it, or nothing when it cannot be built.
  const TgaPicture* BuiltPicture();
  const TgaHeader& Header() const { return m_header; }

 private:
  bool build();

  core::MessageBoxes* m_messages;
  std::uint64_t m_allocationLimit;
  core::ReadOnlyFile m_hFile;
  bool m_bBuilt = false;
  std::string m_sPath;
  TgaHeader m_header;
  TgaPicture m_picture;  // the 24-bit copy; valid while m_bBuilt
};

}  // namespace zen::images
