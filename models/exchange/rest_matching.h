#pragma once
// Which exported vertex and triangle each one of an edited standard file is,
// so that its fourth field (kept in the mesh's rest, mesh_rest.h) goes back
// to it wherever the editor put it.
//
// A vertex is known by its number (glTF's `_VERTEX_ID`) or, in an OBJ file,
// which has no place for one, by the position export wrote for it. A
// triangle is known by the vertex numbers of its corners, whatever corner
// the editor starts it at and whichever way it winds.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "models/exchange/mesh_rest.h"

namespace zen::models {

// The vertex number of each of `positions` (as the file shows them), found
// among `exported` (what export wrote for vertex k at k): a vertex whose
// position export wrote is that vertex (the one at its own place first,
// when several share a position); while every vertex found so is at its own
// place, a vertex that moved keeps the number of its place. -1 for a vertex
// found neither way. No number is given twice.
std::vector<std::int64_t> vertexNumbersByPosition(std::span<const Bits3> positions, std::span<const Bits3> exported);

struct PolygonFields {
  std::vector<std::int16_t> fields;  // one per triangle; 0 for a triangle matched to none
  std::size_t unmatched = 0;         // triangles matched to no exported one
};

// The fourth field of each of `triangles` (corners as vertex numbers, -1 for
// a vertex that has none): that of the exported polygon on the same corners
// (`corners[p]`, field `fields[p]`), each exported polygon given once.
PolygonFields polygonFieldsByCorners(std::span<const std::array<std::int64_t, 3>> triangles,
                                     std::span<const std::array<std::int16_t, 3>> corners,
                                     std::span<const std::int16_t> fields);

}  // namespace zen::models
