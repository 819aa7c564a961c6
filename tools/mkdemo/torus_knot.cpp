/*
 * Builds a tube mesh around a (2,3) torus knot. For each segment it frames the curve with a
 * finite-difference tangent, a normal perpendicular to the tangent and the z axis, and a binormal.
 * It then places a ring of vertices around the centre, with each vertex's normal set to its
 * outward direction. Consecutive rings, wrapping from the last back to the first, are joined into
 * triangles, and two texture records are attached.
 */
#include "tools/mkdemo/torus_knot.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace zen::mkdemo {

namespace {

struct V3 {
  double x, y, z;
  V3 operator+(V3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  V3 operator-(V3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  V3 operator*(double s) const { return {x * s, y * s, z * s}; }
};
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// Divides by the length, so a zero vector gives non-finite components.
V3 unit(V3 a) { return a * (1.0 / std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z)); }

// The (2,3) torus knot.
V3 knot(double t) {
  const double r = 2 + std::cos(3 * t);
  return {r * std::cos(2 * t), r * std::sin(2 * t), std::sin(3 * t)};
}

mesh::TextureInfo texture(const char* a, const char* b) {
  mesh::TextureInfo info;
  info.a = a;
  info.b = b;
  info.c = "";
  info.d = "demo";
  return info;
}

}  // namespace

mesh::Mesh torusKnot(mesh::MeshKind kind, int segments, int sides) {
  // Vertex indices are stored as int16, so segments × sides must not exceed 32767, the largest
  // index + 1. For example, 128 segments of 16 sides give 2048 vertices.
  if (segments < 3 || sides < 3 || segments * sides > 32767) throw std::invalid_argument("torus knot too small or too large");
  constexpr double kTube = 0.45, kScale = 40;
  mesh::Mesh m;
  m.kind = kind;
  for (int s = 0; s < segments; ++s) {
    // The tangent is the central difference over ±0.001 in t.
    const double t = 2 * std::numbers::pi * s / segments, dt = 1e-3;
    const V3 centre = knot(t);
    const V3 tangent = unit(knot(t + dt) - knot(t - dt));
    // The normal is crossed with the z axis, so it stays horizontal. A tangent parallel to z would
    // make it zero length.
    const V3 normal = unit(cross(tangent, V3{0, 0, 1}));
    const V3 binormal = cross(tangent, normal);
    for (int k = 0; k < sides; ++k) {
      const double a = 2 * std::numbers::pi * k / sides;
      const V3 out = normal * std::cos(a) + binormal * std::sin(a);
      // The tube radius is 0.45 knot units, and the whole shape is scaled by 40. The knot's centre
      // line reaches a radius of 3 units, or 120 after scaling.
      const V3 p = (centre + out * kTube) * kScale;
      m.vertices.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), 0});
      m.normals.push_back({static_cast<float>(out.x), static_cast<float>(out.y), static_cast<float>(out.z)});
    }
  }
  // Taking indices modulo segments and sides closes the tube. Ring segments wraps to ring 0, and
  // side sides wraps to side 0.
  auto at = [&](int s, int k) { return static_cast<std::int16_t>((s % segments) * sides + (k % sides)); };
  for (int s = 0; s < segments; ++s)
    for (int k = 0; k < sides; ++k) {
      // Each quad between ring s and ring s+1 splits into two triangles sharing the diagonal from
      // (s,k) to (s+1,k+1).
      m.polygons.push_back({{at(s, k), at(s + 1, k), at(s + 1, k + 1)}, 0});
      m.polygons.push_back({{at(s, k), at(s + 1, k + 1), at(s, k + 1)}, 0});
    }
  m.textures = {texture("knot.btm", "terrain.plt"), texture("shine.btm", "terrain.plt")};
  return m;
}

}  // namespace zen::mkdemo
