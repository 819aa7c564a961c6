#pragma once
// The mesh model: every block of a mesh body, held as read. Fields the game
// gives no meaning are kept raw, so that a mesh written back out carries them
// unchanged.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mesh/mesh_format.h"

namespace zen::mesh {

struct Vertex {
  float x = 0, y = 0, z = 0;
  std::uint32_t extra = 0;  // fourth field, not interpreted
  bool operator==(const Vertex&) const = default;
};

// A triangle: zero-based, signed positions in the vertex list, in file winding order.
struct Polygon {
  std::array<std::int16_t, 3> index{};
  std::int16_t extra = 0;  // fourth field, not interpreted
  bool operator==(const Polygon&) const = default;
};

// Normal k belongs to vertex k.
struct Normal {
  float x = 0, y = 0, z = 0;
  bool operator==(const Normal&) const = default;
};

using ShortTriple = std::array<std::uint16_t, 3>;  // block 3, not interpreted
using LongTriple = std::array<std::uint32_t, 3>;   // block 6, not interpreted
using Record24 = std::array<std::uint8_t, 24>;     // block 8, not interpreted

// Texts are the file's bytes, one character per byte.
struct TextureInfo {
  std::int32_t lead = 0;  // not shown
  std::string a, b, c, d;
  std::array<std::uint8_t, kTextureTailSize> tail{};  // not shown
  bool operator==(const TextureInfo&) const = default;
};

struct Mesh {
  MeshKind kind = MeshKind::Msh;
  std::vector<Vertex> vertices;
  std::vector<Polygon> polygons;
  std::vector<ShortTriple> shortTriples;
  std::uint32_t gap1 = 0;  // the 4 bytes between short triples and normals
  std::vector<Normal> normals;
  std::vector<LongTriple> longTriples;
  std::uint32_t gap2 = 0;  // the 4 bytes between long triples and 24-byte records
  std::vector<Record24> records24;
  std::vector<TextureInfo> textures;
  bool operator==(const Mesh&) const = default;
};

// The block counts as the file states them. After a complete load each equals
// the size of its list; after a failed load a count not reached is 0, and the
// count that stopped loading is kept as read (it may be negative).
struct BlockCounts {
  std::int32_t vertices = 0;
  std::int32_t polygons = 0;
  std::int32_t shortTriples = 0;
  std::int32_t normals = 0;
  std::int32_t longTriples = 0;
  std::int32_t records24 = 0;
  std::int32_t textures = 0;
  bool operator==(const BlockCounts&) const = default;
};

// The result of one load of a mesh body.
struct MeshBody {
  Mesh mesh;
  BlockCounts counts;
  bool loaded = false;  // every step completed
  std::string failure;  // why loading stopped, when it did
};

}  // namespace zen::mesh
