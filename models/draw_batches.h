#pragma once
// What a model becomes for drawing, worked out without any graphics API:
// the distinct corners as vertices to upload, the faces fanned into
// triangles over them, and those triangles grouped by the texture they are
// drawn with. The renderer (gl_renderer.h) uploads the result as it is.
//
// Corners are merged by (vertex, normal, colour): two corners of one vertex
// share a draw vertex when they share a normal and their faces colour them
// alike. Texture coordinates belong to the vertex, so corners that share a
// draw vertex always share them.
//
// Colours: each corner has its vertex's colour when the model has vertex
// colours, otherwise its face material's diffuse colour; a model without
// materials (a game mesh) is white.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "models/mesh_builder.h"

namespace zen::models {

// One vertex as drawn: the builder's vertex and normal it is made of, and
// its colour packed as bytes, red in the lowest, alpha in the highest.
struct DrawVertex {
  std::uint32_t vertex = 0, normal = 0;
  std::uint32_t colour = 0;
  bool operator==(const DrawVertex&) const = default;
};

// A run of `count` indices from `first` drawn with one texture (-1: none).
struct DrawGroup {
  int texture = -1;
  std::size_t first = 0, count = 0;
  bool operator==(const DrawGroup&) const = default;
};

struct DrawBatches {
  // In the order the corners first use them, face by face.
  std::vector<DrawVertex> vertices;
  // The draw vertex of each corner of the builder.
  std::vector<std::uint32_t> cornerVertex;
  // Triangles, three indices into `vertices` each: every face of three or
  // more corners as a fan from its first corner, its corners in their order.
  std::vector<std::uint32_t> indices;
  // The untextured faces first, then those of each texture in its number's
  // order; faces keep the builder's order within a group, and a group
  // without triangles is left out.
  std::vector<DrawGroup> groups;
};

// `textureOfMaterial` holds the texture number of each material (-1 for
// none), numbered from 0 without gaps; materials beyond its end, and faces
// of a model without textures, are untextured.
DrawBatches buildDrawBatches(const MeshBuilder& builder, const std::vector<int>& textureOfMaterial);

// Packs a colour's four components (0 to 1; not a number counts as 1) as
// DrawVertex::colour does.
std::uint32_t packColour(float red, float green, float blue, float alpha);

}  // namespace zen::models
