#pragma once
// The benchmark mesh: 32768 vertices on a sphere-like grid and one million
// triangles over them, with normals and one texture record.

#include <cmath>
#include <cstdint>

#include "mesh/mesh_model.h"

namespace zen::bench {

inline mesh::Mesh benchMesh() {
  constexpr int kVertices = 32768;
  constexpr int kTriangles = 1'000'000;
  mesh::Mesh m;
  m.vertices.reserve(kVertices);
  for (int i = 0; i < kVertices; ++i) {
    const float u = static_cast<float>(i % 256) / 256.0f * 6.2831853f;
    const float v = static_cast<float>(i / 256) / 128.0f * 3.1415927f;
    m.vertices.push_back({std::cos(u) * std::sin(v) * 12.5f, std::cos(v) * 12.5f, std::sin(u) * std::sin(v) * 12.5f, 0});
    m.normals.push_back({std::cos(u) * std::sin(v), std::cos(v), std::sin(u) * std::sin(v)});
  }
  m.polygons.reserve(kTriangles);
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::int16_t>((seed >> 8) % kVertices);
  };
  for (int j = 0; j < kTriangles; ++j) m.polygons.push_back({{next(), next(), next()}, 0});
  mesh::TextureInfo info;
  info.a = "skin";
  info.b = "skin.btm";
  m.textures.push_back(info);
  return m;
}

}  // namespace zen::bench
