#pragma once
// `.x` files: the 16-byte header, unpacking the compressed forms, and the
// writer of the three forms the viewer saves.
//
// Format notes:
//  - the header is "xof ", a version ("0302" or "0303"), a form ("txt ",
//    "bin ", "tzip" or "bzip") and a float size ("0032" or "0064");
//  - after the header of a compressed form comes a u32, the size of the whole
//    unpacked file with its header, then MSZIP blocks (mszip.h) holding the
//    file minus its header: text for "tzip", binary tokens for "bzip";
//  - binary tokens start with a u16 id: 1 NAME (u32 length, bytes), 2 STRING
//    (u32 length, bytes, a u16 terminator token), 3 INTEGER, 6 INTEGER_LIST
//    (u32 count, count u32), 7 FLOAT_LIST (u32 count, count floats), 10 "{",
//    11 "}", 19 ",", 20 ";".

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "models/mesh_builder.h"

namespace zen::models {

inline constexpr std::size_t kXHeaderSize = 16;
// The largest unpacked `.x` file the viewer accepts (a model of several
// million triangles in text form stays well below it).
inline constexpr std::size_t kMaxUnpackedXSize = std::size_t{1} << 30;

enum class XForm { Text, Binary, TextCompressed, BinaryCompressed };

// The form the header names; false when `file` does not start with a `.x`
// header.
bool readXForm(std::span<const std::uint8_t> file, XForm* form);

struct UnpackResult {
  std::vector<std::uint8_t> file;  // a whole uncompressed `.x` file
  std::string error;               // empty on success
};
// The uncompressed file a compressed one holds: its header with the form
// made "txt " or "bin ", then the unpacked blocks.
UnpackResult unpackXFile(std::span<const std::uint8_t> compressed);

// The bytes of the builder as a `.x` file in `format`, with what `what`
// (save_what flags) asks for: normals, texture coordinates (when the builder
// has them), vertex colours (when it has them), materials (one white material when it has none) and their
// texture names. No templates are written.
std::vector<std::uint8_t> writeXFile(const MeshBuilder& builder, XFormat format, unsigned what);

}  // namespace zen::models
