#pragma once
// Vectors and matrices of the scene layer, in the retained-mode conventions
// the viewer's rules are written in:
//  - left-handed coordinates: x to the right, y up, z into the screen; the
//    camera looks along its own +z;
//  - row vectors: a point p is transformed as p * M, so the translation sits
//    in the last row and "A then B" is the product A * B;
//  - a positive rotation about an axis follows the left-hand rule (turning
//    about +y moves +x towards -z).
// The OpenGL drawing converts at its very end (Scene::viewProjection goes
// straight to clip coordinates); nothing in the scene itself is right-handed.

#include <array>
#include <cmath>

namespace zen::models {

struct Vector3 {
  float x = 0, y = 0, z = 0;

  friend Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  Vector3& operator+=(Vector3 b) { return *this = *this + b; }
  bool operator==(const Vector3&) const = default;
};

inline float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The component formula; with clockwise corners a, b, c (seen from the front,
// left-handed), cross(b - a, c - a) points out of the front face.
inline Vector3 cross(Vector3 a, Vector3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vector3 v) { return std::sqrt(dot(v, v)); }
// The unit vector along v; the zero vector stays zero.
inline Vector3 normalized(Vector3 v) {
  const float len = length(v);
  return len > 0 ? v * (1.0f / len) : Vector3{};
}

// A 4x4 matrix, row-major, for row vectors.
struct Matrix4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  float& at(int row, int col) { return m[row * 4 + col]; }
  float at(int row, int col) const { return m[row * 4 + col]; }

  static Matrix4 identity() { return {}; }
  static Matrix4 translation(Vector3 t);
  static Matrix4 scaling(Vector3 s);
  // A turn by `angle` radians about `axis` (normalised here; a zero axis
  // gives the identity).
  static Matrix4 rotation(Vector3 axis, float angle);

  friend Matrix4 operator*(const Matrix4& a, const Matrix4& b);

  Vector3 transformPoint(Vector3 p) const;      // p * M, w = 1
  Vector3 transformDirection(Vector3 d) const;  // d * M without the translation
  // The inverse of a matrix whose last column is (0, 0, 0, 1); a singular
  // one gives the identity.
  Matrix4 affineInverse() const;
  bool operator==(const Matrix4&) const = default;
};

}  // namespace zen::models
