#include <gtest/gtest.h>

#include <numbers>

#include "models/geometry.h"
#include "viewer/frame.h"

namespace zen::viewer {
namespace {

constexpr float kQuarter = std::numbers::pi_v<float> / 2;

void expectNear(models::Vector3 actual, models::Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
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
