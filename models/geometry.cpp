/*
 * Builds the row-vector matrices of the scene layer (translation, scaling, axis-angle rotation),
 * multiplies them and applies them to points and directions. Translation lives in row 3, so
 * transformPoint adds it and transformDirection leaves it out. affineInverse relies on that split:
 * it inverts the 3x3 block, then carries the translation through the inverse. With row vectors, a
 * * b applies a first.
 */
#include "models/geometry.h"

namespace zen::models {

Matrix4 Matrix4::translation(Vector3 t) {
  Matrix4 r;
  // Row 3 holds the offset because a point is a row vector multiplied from the left; t = (1, 2, 3)
  // moves the origin to (1, 2, 3).
  r.at(3, 0) = t.x;
  r.at(3, 1) = t.y;
  r.at(3, 2) = t.z;
  return r;
}

Matrix4 Matrix4::scaling(Vector3 s) {
  Matrix4 r;
  r.at(0, 0) = s.x;
  r.at(1, 1) = s.y;
  r.at(2, 2) = s.z;
  return r;
}

Matrix4 Matrix4::rotation(Vector3 axis, float angle) {
  const Vector3 k = normalized(axis);
  Matrix4 r;
  // normalized turns a zero axis into zero, so the untouched identity is returned.
  if (k == Vector3{}) return r;
  // An angle of 0 gives c = 1, s = 0 and t = 0, so every entry below reduces to the identity.
  const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  // Row i is where the unit vector along axis i goes.
  r.at(0, 0) = t * k.x * k.x + c;
  r.at(0, 1) = t * k.x * k.y + s * k.z;
  r.at(0, 2) = t * k.x * k.z - s * k.y;
  r.at(1, 0) = t * k.x * k.y - s * k.z;
  r.at(1, 1) = t * k.y * k.y + c;
  r.at(1, 2) = t * k.y * k.z + s * k.x;
  r.at(2, 0) = t * k.x * k.z + s * k.y;
  r.at(2, 1) = t * k.y * k.z - s * k.x;
  r.at(2, 2) = t * k.z * k.z + c;
  return r;
}

Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
  Matrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      // This is a plain row-by-column sum; p * (a * b) equals (p * a) * b, which is why a acts
      // first.
      for (int k = 0; k < 4; ++k) sum += a.at(i, k) * b.at(k, j);
      r.at(i, j) = sum;
    }
  return r;
}

Vector3 Matrix4::transformPoint(Vector3 p) const {
  return {p.x * at(0, 0) + p.y * at(1, 0) + p.z * at(2, 0) + at(3, 0),
          p.x * at(0, 1) + p.y * at(1, 1) + p.z * at(2, 1) + at(3, 1),
          p.x * at(0, 2) + p.y * at(1, 2) + p.z * at(2, 2) + at(3, 2)};
}

Vector3 Matrix4::transformDirection(Vector3 d) const {
  return {d.x * at(0, 0) + d.y * at(1, 0) + d.z * at(2, 0), d.x * at(0, 1) + d.y * at(1, 1) + d.z * at(2, 1),
          d.x * at(0, 2) + d.y * at(1, 2) + d.z * at(2, 2)};
}

Matrix4 Matrix4::affineInverse() const {
  // Invert the 3x3 part by cofactors, then carry the translation through it.
  const float a = at(0, 0), b = at(0, 1), c = at(0, 2);
  const float d = at(1, 0), e = at(1, 1), f = at(1, 2);
  const float g = at(2, 0), h = at(2, 1), i = at(2, 2);
  const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  // A zero, NaN or infinite determinant has no usable inverse; the empty braces give a default
  // Matrix4, which is the identity.
  if (det == 0 || !std::isfinite(det)) return {};
  const float inv = 1 / det;
  Matrix4 r;
  r.at(0, 0) = (e * i - f * h) * inv;
  r.at(0, 1) = (c * h - b * i) * inv;
  r.at(0, 2) = (b * f - c * e) * inv;
  r.at(1, 0) = (f * g - d * i) * inv;
  r.at(1, 1) = (a * i - c * g) * inv;
  r.at(1, 2) = (c * d - a * f) * inv;
  r.at(2, 0) = (d * h - e * g) * inv;
  r.at(2, 1) = (b * g - a * h) * inv;
  r.at(2, 2) = (a * e - b * d) * inv;
  // q = p * A + T gives p = q * A^-1 - T * A^-1, so the new translation row is the old one pushed
  // through the inverted block and negated.
  const Vector3 t = r.transformDirection({at(3, 0), at(3, 1), at(3, 2)});
  r.at(3, 0) = -t.x;
  r.at(3, 1) = -t.y;
  r.at(3, 2) = -t.z;
  return r;
}

}  // namespace zen::models
