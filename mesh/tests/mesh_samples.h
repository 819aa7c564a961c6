#pragma once
// Small meshes built in code for the tests, and helpers to patch their bytes.

#include <cstdint>
#include <vector>

#include "core/little_endian.h"
#include "mesh/mesh_format.h"
#include "mesh/mesh_model.h"

namespace zen::mesh::testing {

using Bytes = std::vector<std::uint8_t>;

// A mesh with records in every block, texts of several lengths and raw fields
// that are not all zero.
inline Mesh sampleMesh(MeshKind kind = MeshKind::Msh) {
  Mesh mesh;
  mesh.kind = kind;
  mesh.vertices = {{1.0f, -2.5f, 3.25f, 0xDEADBEEF}, {0.0f, 1e-5f, 1.5e8f, 7}, {-1, -1, -1, 0}};
  mesh.polygons = {{{0, 1, 2}, -1}, {{2, -1, -32768}, 0x1234}};
  mesh.shortTriples = {{1, 2, 3}, {0xFFFF, 0, 0x8000}};
  mesh.gap1 = 0x31504147;
  mesh.normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
  mesh.longTriples = {{7, 8, 9}};
  mesh.gap2 = 0x32504147;
  Record24 record{};
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i * 7);
  mesh.records24 = {record, Record24{}};
  TextureInfo first;
  first.lead = 42;
  first.a = "stone";
  first.b = "rock01.btm";
  first.c = std::string("a\0b\xE9", 4);  // any byte is a character
  first.tail.fill(1);
  TextureInfo second;
  second.lead = -7;
  second.d = "only d";
  mesh.textures = {first, second};
  return mesh;
}

// Offsets, in a file written by writeMesh, of the seven counts in body order.
inline std::vector<std::size_t> countOffsets(const Mesh& mesh) {
  std::size_t at = 2 * kHeaderSize;
  std::vector<std::size_t> offsets;
  auto block = [&](std::size_t count, std::size_t size) {
    offsets.push_back(at);
    at += 4 + count * size;
  };
  block(mesh.vertices.size(), kVertexSize);
  block(mesh.polygons.size(), kPolygonSize);
  block(mesh.shortTriples.size(), kShortTripleSize);
  at += kGapSize;
  block(mesh.normals.size(), kNormalSize);
  block(mesh.longTriples.size(), kLongTripleSize);
  at += kGapSize;
  block(mesh.records24.size(), kRecord24Size);
  offsets.push_back(at);
  return offsets;
}

inline void patchU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace zen::mesh::testing
