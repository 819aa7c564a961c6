/*
 * Serializes a mesh model into the layout loadMeshBody reads. Both headers come first, then each
 * block as an i32 count followed by its little-endian records, with the two raw gap words in their
 * places. The section header sits right at offset 28, so a reader starting at sectionOffset + 28
 * lands on the body at offset 56. Every count and text length goes through putCount, which throws
 * before writing anything that would read back negative; the partly filled local buffer goes with
 * the exception.
 */
#include "mesh/mesh_writer.h"

#include <bit>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/little_endian.h"

namespace zen::mesh {
namespace {

using Bytes = std::vector<std::uint8_t>;

void putCount(Bytes& out, std::size_t count, const char* what) {
  // The limit is 2147483647. A list of 2147483648 would read back as -2147483648, which the loader
  // refuses as a negative count.
  if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw std::length_error(std::string("too many ") + what + " for a mesh file");
  core::putU32le(out, static_cast<std::uint32_t>(count));
}

void putF32(Bytes& out, float v) { core::putU32le(out, std::bit_cast<std::uint32_t>(v)); }
// The cast keeps the two's complement bits, so -1 is written FF FF and an i16 read restores -1.
void putI16(Bytes& out, std::int16_t v) { core::putU16le(out, static_cast<std::uint16_t>(v)); }

// An empty text writes length 0 and no bytes, which the loader reads back as the empty text.
void putCountedString(Bytes& out, const std::string& text) {
  putCount(out, text.size(), "bytes in a texture text");
  core::putBytes(out, text);
}

}  // namespace

std::vector<std::uint8_t> writeMesh(const Mesh& mesh) {
  Bytes out;
  // The 64 spare bytes cover the seven count words (28) and the two gaps (8). Texture records are
  // left out because their texts vary, so they grow the buffer as written.
  out.reserve(2 * kHeaderSize + 64 + mesh.vertices.size() * kVertexSize + mesh.polygons.size() * kPolygonSize +
              mesh.shortTriples.size() * kShortTripleSize + mesh.normals.size() * kNormalSize +
              mesh.longTriples.size() * kLongTripleSize + mesh.records24.size() * kRecord24Size);

  std::uint32_t header[kHeaderFields] = {};
  header[kMagicField] = core::kResourceMagic;
  header[kClassField] = classIdOf(mesh.kind);
  // Putting the section right after the mesh header means no padding lies between the two headers.
  header[kSectionOffsetField] = kHeaderSize;
  for (std::uint32_t field : header) core::putU32le(out, field);
  std::uint32_t section[kHeaderFields] = {};
  section[kMagicField] = core::kResourceMagic;
  section[kSectionIdField] = sectionIdOf(mesh.kind);
  for (std::uint32_t field : section) core::putU32le(out, field);

  putCount(out, mesh.vertices.size(), "vertices");
  for (const Vertex& v : mesh.vertices) {
    putF32(out, v.x);
    putF32(out, v.y);
    putF32(out, v.z);
    core::putU32le(out, v.extra);
  }
  putCount(out, mesh.polygons.size(), "polygons");
  for (const Polygon& p : mesh.polygons) {
    for (std::int16_t index : p.index) putI16(out, index);
    putI16(out, p.extra);
  }
  putCount(out, mesh.shortTriples.size(), "short triples");
  for (const ShortTriple& t : mesh.shortTriples)
    for (std::uint16_t v : t) core::putU16le(out, v);
  core::putU32le(out, mesh.gap1);
  putCount(out, mesh.normals.size(), "normals");
  for (const Normal& n : mesh.normals) {
    putF32(out, n.x);
    putF32(out, n.y);
    putF32(out, n.z);
  }
  putCount(out, mesh.longTriples.size(), "long triples");
  for (const LongTriple& t : mesh.longTriples)
    for (std::uint32_t v : t) core::putU32le(out, v);
  core::putU32le(out, mesh.gap2);
  putCount(out, mesh.records24.size(), "24-byte records");
  for (const Record24& r : mesh.records24) out.insert(out.end(), r.begin(), r.end());
  putCount(out, mesh.textures.size(), "texture information records");
  for (const TextureInfo& info : mesh.textures) {
    // Cast keeps the bits of a negative lead, which the loader's readI32 restores.
    core::putU32le(out, static_cast<std::uint32_t>(info.lead));
    for (const std::string* text : {&info.a, &info.b, &info.c, &info.d}) putCountedString(out, *text);
    out.insert(out.end(), info.tail.begin(), info.tail.end());
  }
  return out;
}

}  // namespace zen::mesh
