#include <gtest/gtest.h>

#include <numbers>

#include "models/geometry.h"

namespace zen::models {
namespace {

constexpr float kQuarter = std::numbers::pi_v<float> / 2;

void expectNear(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(Geometry, RotationsFollowTheLeftHandRule) {
  // Looking along the axis, a positive turn is clockwise: about +y, +x goes
  // to -z (towards the viewer), about +x, +y goes to +z, about +z, +x to +y...
  expectNear(Matrix4::rotation({0, 1, 0}, kQuarter).transformPoint({1, 0, 0}), {0, 0, -1});
  expectNear(Matrix4::rotation({1, 0, 0}, kQuarter).transformPoint({0, 1, 0}), {0, 0, 1});
  expectNear(Matrix4::rotation({0, 0, 1}, kQuarter).transformPoint({0, 1, 0}), {-1, 0, 0});
  // The axis is normalised, and a zero axis turns nothing.
  expectNear(Matrix4::rotation({0, 5, 0}, kQuarter).transformPoint({1, 0, 0}), {0, 0, -1});
  EXPECT_EQ(Matrix4::rotation({0, 0, 0}, 1.0f), Matrix4::identity());
}

TEST(Geometry, AffineInverseUndoesTheTransform) {
  const Matrix4 m = Matrix4::rotation({1, 2, 3}, 0.7f) * Matrix4::scaling({2, 3, 4}) * Matrix4::translation({5, -6, 7});
  const Vector3 p{0.3f, -1.2f, 4.5f};
  expectNear(m.affineInverse().transformPoint(m.transformPoint(p)), p);
  // Row vectors: "first A, then B" is A * B.
  expectNear((Matrix4::scaling({2, 2, 2}) * Matrix4::translation({1, 0, 0})).transformPoint({1, 1, 1}), {3, 2, 2});
}


}  // namespace
}  // namespace zen::models
