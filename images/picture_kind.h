#pragma once
// Recognising BMP, GIF, JPEG and PNG pictures by their first bytes, and reading
// the size their headers give, for the standard picture handler.
//
//   BMP   "BM";  width and height: little-endian i32 at offsets 18 and 22
//   GIF   "GIF"; width and height: little-endian i16 at offsets 6 and 8
//   PNG   89 "PNG" 0D 0A 1A 0A; width and height: big-endian u32 at offsets
//         16 and 20, in the IHDR chunk that must come first
//   JPEG  FF D8; width and height: big-endian u16 in the first start-of-frame
//         marker FF C0 (after the marker: 2 length bytes, 1 precision byte,
//         then height, then width)
//
// Format notes on the JPEG scan: bytes are taken in pairs from offset 2 on;
// a byte FF takes the next byte with it, whatever that is, and the pair is
// the marker when that byte is C0 (so FF FF C0 is not seen). A marker whose
// C0 is the last byte of the file does not count: its size lies outside.
// Only the baseline marker C0 is looked for, so a progressive JPEG gives no
// size. The sizes may be anything; nothing is allocated from them.

#include <cstdint>
#include <optional>
#include <string>

#include "core/byte_source.h"

namespace zen::images {

// The handler's numbering of picture kinds; TGA is also the value before any
// picture was recognised.
enum class PictureKind { Tga = 0, Gif = 2, Bmp = 3, Jpeg = 4, Png = 5 };

struct StandardPicture {
  PictureKind kind = PictureKind::Tga;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::string name;       // "BMP Picture 70x46"; "JPG Picture " without a frame marker
  std::string extension;  // "bmp", "gif", "jpg", "png"
  bool showable = false;
  bool savable = false;
};

enum class Recognition {
  Picture,     // a BMP, GIF, JPEG or PNG picture
  NotPicture,  // it starts like one of them but is none
  TryTga,      // its first byte leaves it to the TGA reader
};

struct RecognitionResult {
  Recognition recognition = Recognition::NotPicture;
  StandardPicture picture;  // with Recognition::Picture
};

RecognitionResult recogniseStandardPicture(core::ByteSource& source);

// The width and height of the first baseline frame marker of a JPEG stream,
// scanned from offset 2 on through a buffer; nothing when there is none.
std::optional<std::pair<std::int32_t, std::int32_t>> jpegFrameSize(core::ByteSource& source);

}  // namespace zen::images
