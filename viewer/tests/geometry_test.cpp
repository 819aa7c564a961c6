#include <gtest/gtest.h>

#include <numbers>

#include "viewer/frame.h"
#include "viewer/geometry.h"

namespace zen::viewer {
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

TEST(Frame, RotationBeforeTurnsInPlaceAfterTurnsAboutTheParent) {
  Frame root;
  Frame before(&root), after(&root);
  for (Frame* f : {&before, &after}) f->SetPosition(nullptr, 1, 0, 0);
  before.AddRotation(Combine::Before, 0, 1, 0, kQuarter);
  after.AddRotation(Combine::After, 0, 1, 0, kQuarter);
  expectNear(before.position(), {1, 0, 0});
  expectNear(after.position(), {0, 0, -1});
  // Both now have their own x axis along the world's -z.
  expectNear(before.Transform({1, 0, 0}) - before.Transform({0, 0, 0}), {0, 0, -1});
  expectNear(after.Transform({1, 0, 0}) - after.Transform({0, 0, 0}), {0, 0, -1});
  // Replace drops the position.
  before.AddRotation(Combine::Replace, 0, 0, 1, kQuarter);
  expectNear(before.position(), {0, 0, 0});
}

TEST(Frame, TransformGoesThroughEveryParentAndBack) {
  Frame root;
  Frame middle(&root);
  Frame leaf(&middle);
  middle.SetPosition(nullptr, 0, 0, 10);
  middle.AddRotation(Combine::Before, 0, 1, 0, kQuarter);
  leaf.SetPosition(nullptr, 1, 0, 0);
  // The leaf's origin: (1, 0, 0) in the middle frame, whose x axis is the
  // world's -z, placed at z = 10.
  expectNear(leaf.Transform({0, 0, 0}), {0, 0, 9});
  expectNear(leaf.InverseTransform(leaf.Transform({0.5f, -2, 3})), {0.5f, -2, 3});
  // SetPosition keeps the orientation and can take another reference frame.
  middle.SetPosition(nullptr, 0, 0, 0);
  expectNear(middle.Transform({1, 0, 0}), {0, 0, -1});
  leaf.SetPosition(&root, 0, 0, 5);
  expectNear(leaf.Transform({0, 0, 0}), {0, 0, 5});
}

}  // namespace
}  // namespace zen::viewer
