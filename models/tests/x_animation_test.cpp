// Animations of `.x` models: key interpolation at chosen times against
// transforms worked out by hand, skinning, reading the animation from each
// form of the file, and carrying it through the model reader's answer.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "models/exchange/builder_message.h"
#include "models/model_pose.h"
#include "models/tests/animated_model.h"
#include "models/x/x_reader.h"
#include "models/x_animation.h"

namespace zen::models {
namespace {

constexpr float kTolerance = 1e-4f;
const float kHalf = std::sqrt(0.5f);

void expectNear(Vector3 got, Vector3 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, kTolerance) << what;
  EXPECT_NEAR(got.y, want.y, kTolerance) << what;
  EXPECT_NEAR(got.z, want.z, kTolerance) << what;
}

TEST(Animation, AQuaternionTurnsAsTheRotationAboutItsAxis) {
  const float a = 0.9f;
  const Vector3 axis = normalized({1, 2, -2});
  const Quaternion q{std::cos(a / 2), axis.x * std::sin(a / 2), axis.y * std::sin(a / 2), axis.z * std::sin(a / 2)};
  const Matrix4 want = Matrix4::rotation(axis, a), got = rotationMatrix(q);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], want.m[i], kTolerance) << i;
  // A quarter turn about +y takes +x to -z (left-handed).
  expectNear(rotationMatrix({kHalf, 0, kHalf, 0}).transformPoint({1, 0, 0}), {0, 0, -1}, "quarter turn");
}

// One frame at the origin of its parent, bind matrix translating by (0, 5, 0).
struct EvaluationCase {
  std::string name;
  FrameTrack track;
  double ticks;
  Vector3 point;  // in the frame's coordinates
  Vector3 want;   // in the model's
};

TEST(Animation, KeysAreInterpolatedAtChosenTimes) {
  const Matrix4 bind = Matrix4::translation({0, 5, 0});
  const auto track = [](auto fill) {
    FrameTrack t;
    fill(t);
    return t;
  };
  const float c45 = std::cos(std::numbers::pi_v<float> / 4);
  const EvaluationCase cases[] = {
      // Identity to a quarter turn about +y: halfway is an eighth turn; the
      // bind matrix keeps the position.
      {"rotation halfway",
       track([&](FrameTrack& t) { t.rotations = {{0, {1, 0, 0, 0}}, {100, {kHalf, 0, kHalf, 0}}}; }), 50, {1, 0, 0},
       {c45, 5, -c45}},
      {"rotation at its second key", track([&](FrameTrack& t) { t.rotations = {{0, {1, 0, 0, 0}}, {100, {kHalf, 0, kHalf, 0}}}; }),
       99.999, {1, 0, 0}, {0, 5, -1}},
      // q and -q are one turn: the halfway point is no turn at all, not half of a full one.
      {"rotation the shorter way", track([&](FrameTrack& t) { t.rotations = {{0, {1, 0, 0, 0}}, {10, {-1, 0, 0, 0}}}; }), 5,
       {1, 0, 0}, {1, 5, 0}},
      // To -q of a quarter turn about z: halfway is an eighth turn forward,
      // not three eighths backward.
      {"rotation the shorter way to a negated key",
       track([&](FrameTrack& t) { t.rotations = {{0, {1, 0, 0, 0}}, {10, {-kHalf, 0, 0, -kHalf}}}; }), 5, {1, 0, 0},
       {c45, 5 + c45, 0}},
      // Position keys replace the bind position, linearly.
      {"position quarter way", track([&](FrameTrack& t) { t.positions = {{0, {0, 0, 0}}, {10, {2, 4, -6}}}; }), 2.5,
       {1, 0, 0}, {1.5, 1, -1.5}},
      // Time wraps over the set's length (10 ticks): 12.5 is 2.5.
      {"wrap-around", track([&](FrameTrack& t) { t.positions = {{0, {0, 0, 0}}, {10, {2, 4, -6}}}; }), 12.5, {1, 0, 0},
       {1.5, 1, -1.5}},
      {"scale halfway", track([&](FrameTrack& t) { t.scales = {{0, {1, 1, 1}}, {10, {3, 1, 1}}}; }), 5, {1, 1, 1}, {2, 6, 1}},
      // A single key holds at every time, before and after it too.
      {"single key", track([&](FrameTrack& t) { t.positions = {{7, {3, 0, 0}}}; }), 2, {0, 0, 0}, {3, 0, 0}},
      {"single key, wrapped", track([&](FrameTrack& t) { t.positions = {{7, {3, 0, 0}}}; }), 20, {0, 0, 1}, {3, 0, 1}},
      // Matrix keys replace the whole matrix; blended element by element.
      {"matrix halfway",
       track([&](FrameTrack& t) { t.matrices = {{0, Matrix4{}}, {4, Matrix4::translation({4, 0, 0})}}; }), 2, {0, 1, 0},
       {2, 1, 0}},
      // Turn, then move: the position follows the rotation.
      {"rotation and position",
       track([&](FrameTrack& t) {
         t.rotations = {{0, {kHalf, 0, 0, kHalf}}};
         t.positions = {{0, {1, 0, 0}}};
       }),
       0, {1, 0, 0}, {1, 1, 0}},
  };
  for (const EvaluationCase& c : cases) {
    ModelAnimation a;
    a.frames = {{kNoParent, bind}};
    FrameTrack t = c.track;
    t.frame = 0;
    a.tracks = {t};
    expectNear(a.frameMatrices(c.ticks)[0].transformPoint(c.point), c.want, c.name);
  }
}

TEST(Animation, ChildFramesFollowTheirParents) {
  // The parent turns a quarter about z at tick 10; the child sits at x = 1
  // in it, so the child's origin goes to (0, 1, 0).
  ModelAnimation a;
  a.frames = {{kNoParent, Matrix4{}}, {0, Matrix4::translation({1, 0, 0})}};
  FrameTrack t;
  t.rotations = {{0, {1, 0, 0, 0}}, {10, {kHalf, 0, 0, kHalf}}, {20, {1, 0, 0, 0}}};
  a.tracks = {t};
  expectNear(a.frameMatrices(10)[1].transformPoint({0, 0, 0}), {0, 1, 0}, "child at tick 10");
  expectNear(a.bindMatrices()[1].transformPoint({0, 0, 0}), {1, 0, 0}, "child at bind");
  EXPECT_EQ(a.length(), 20u);
  EXPECT_DOUBLE_EQ(a.wrap(45), 5);
}

TEST(Skinning, VerticesAreTheWeightedSumOfTheirBones) {
  // Two bones: one still, one moving everything by (4, 0, 0) through an
  // offset that first moves by (0, 2, 0).
  Skin s;
  s.bones = {{0, Matrix4{}}, {1, Matrix4::translation({0, 2, 0})}};
  s.influenceStart = {0, 1, 3, 3};
  s.influences = {{1, 1}, {0, 0.25f}, {1, 0.75f}};
  const std::vector<Matrix4> frames{Matrix4{}, Matrix4::translation({4, 0, 0})};
  const std::vector<Matrix4> bones = boneMatrices(s, frames);
  const std::vector<Vector3> bind{{1, 0, 0}, {0, 0, 0}, {7, 7, 7}};
  std::vector<Vector3> out(3);
  skinPositions(s, bones, bind, out);
  expectNear(out[0], {5, 2, 0}, "one bone");
  expectNear(out[1], {3, 1.5f, 0}, "0.25 still, 0.75 moved");
  expectNear(out[2], {7, 7, 7}, "no bone");
  ASSERT_TRUE(s.consistent(3, 2));
  s.influences[0].bone = 2;
  EXPECT_FALSE(s.consistent(3, 2));
}

// The skinned quad (animated_model.h), read from each form.
class SkinnedQuad : public ::testing::TestWithParam<XForm> {};

TEST_P(SkinnedQuad, ItsBoneTurnsItsVerticesAsWorkedOutByHand) {
  const std::vector<std::uint8_t> file = xtest::xFile(xtest::skinnedQuad(), GetParam());
  MeshBuilder model;
  std::string error;
  ASSERT_TRUE(readXModel(file, model, &error)) << error;
  ASSERT_TRUE(model.animation());
  const ModelAnimation& a = *model.animation();
  EXPECT_EQ(a.name, "Turn");
  EXPECT_EQ(a.ticksPerSecond, 10);
  EXPECT_EQ(a.length(), 20u);
  ASSERT_EQ(model.GetVertexCount(), 4u);
  // The bind pose is the file's.
  expectNear(model.vertices()[1], {2, 0, 0}, "bind");

  ModelPose pose(model, 1);
  EXPECT_EQ(pose.revision(), 0u);
  const struct {
    double ticks;
    Vector3 want[4];
  } times[] = {
      {0, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}},
      {10, {{0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {0, 1, 0}}},
      // An eighth turn: Bone takes (1, 0, 0) to (h, h, 0) and (1, 1, 0) to (0, 2h, 0).
      {5, {{0, 0, 0}, {1 + kHalf, kHalf, 0}, {(1 + 2) / 2.0f, (2 * kHalf + 1) / 2, 0}, {0, 1, 0}}},
      {30, {{0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {0, 1, 0}}},  // wraps to 10
  };
  for (const auto& t : times) {
    pose.setTime(t.ticks);
    for (int v = 0; v < 4; ++v) expectNear(pose.positions()[v], t.want[v], "tick " + std::to_string(t.ticks) + " vertex " + std::to_string(v));
  }
  EXPECT_EQ(pose.revision(), 4u);
  // The builder keeps its bind pose (what a save writes).
  expectNear(model.vertices()[1], {2, 0, 0}, "bind after posing");

  // A pose of a model scaled after reading is the scaled pose.
  MeshBuilder scaled = model;
  scaled.ScaleMesh(0.5f, 0.5f, 0.5f);
  ModelPose half(scaled, 0.5f);
  half.setTime(10);
  expectNear(half.positions()[1], {0.5f, 0.5f, 0}, "scaled");
}

INSTANTIATE_TEST_SUITE_P(EveryForm, SkinnedQuad,
                         ::testing::Values(XForm::Text, XForm::Binary, XForm::TextCompressed, XForm::BinaryCompressed));

TEST(AnimationReading, MeshesWithoutSkinFollowTheirFrame) {
  using namespace xtest;
  // A triangle in frame "Arm" at x = 1 that moves to x = 3 at tick 8.
  std::vector<Token> file{Name{"Frame"}, Name{"Arm"}, Open{}, Name{"FrameTransformMatrix"}, Open{}, Floats{translation(1, 0, 0)},
                          Close{}, Name{"Mesh"}, Open{}, Ints{{3}}, Floats{{0, 0, 0, 0, 1, 0, 1, 0, 0}}, Ints{{1, 3, 0, 1, 2}},
                          Close{}, Close{}, Name{"AnimationSet"}, Open{}, Name{"Animation"}, Open{}, Reference{"Arm"},
                          Name{"AnimationKey"}, Open{}, Ints{{2, 2, 0, 3}}, Floats{{1, 0, 0}}, Ints{{8, 3}}, Floats{{3, 0, 0}},
                          Close{}, Close{}, Close{}};
  MeshBuilder model;
  std::string error;
  ASSERT_TRUE(readXModel(xFile(file, XForm::Text), model, &error)) << error;
  ASSERT_TRUE(model.animation());
  EXPECT_EQ(model.animation()->ticksPerSecond, kDefaultTicksPerSecond);
  expectNear(model.vertices()[2], {2, 0, 0}, "bind, through the frame");
  ModelPose pose(model, 1);
  pose.setTime(4);
  expectNear(pose.positions()[2], {3, 0, 0}, "halfway");
  expectNear(pose.positions()[1], {2, 1, 0}, "halfway");
}

TEST(AnimationReading, KeysThatDoNotFitAreLeftOutAndTheModelStays) {
  using namespace xtest;
  const auto withKey = [](std::vector<Token> key) {
    std::vector<Token> file{Name{"Frame"}, Name{"F"}, Open{}, Name{"Mesh"}, Open{}, Ints{{3}}, Floats{{0, 0, 0, 0, 1, 0, 1, 0, 0}},
                            Ints{{1, 3, 0, 1, 2}}, Close{}, Close{}, Name{"AnimationSet"}, Open{}, Name{"Animation"}, Open{},
                            Reference{"F"}, Name{"AnimationKey"}, Open{}};
    file.insert(file.end(), key.begin(), key.end());
    file.insert(file.end(), {Close{}, Close{}, Close{}});
    return xFile(file, XForm::Binary);
  };
  const struct {
    const char* name;
    std::vector<Token> key;
  } damaged[] = {
      {"a rotation of three numbers", {Ints{{0, 1, 0, 3}}, Floats{{1, 0, 0}}}},
      {"more keys than numbers", {Ints{{2, 1000000, 0, 3}}, Floats{{1, 0, 0}}}},
      {"an unknown key type", {Ints{{7, 1, 0, 3}}, Floats{{1, 0, 0}}}},
      {"a time beyond the counters", {Ints{{2, 1, 3000000000u, 3}}, Floats{{1, 0, 0}}}},
  };
  for (const auto& d : damaged) {
    MeshBuilder model;
    std::string error;
    ASSERT_TRUE(readXModel(withKey(d.key), model, &error)) << d.name << ": " << error;
    EXPECT_EQ(model.GetVertexCount(), 3u) << d.name;
    EXPECT_FALSE(model.animation()) << d.name;  // no key list left: no animation
  }
  // A frame that is not there moves nothing either.
  MeshBuilder model;
  std::vector<Token> file{Name{"Mesh"}, Open{}, Ints{{3}}, Floats{{0, 0, 0, 0, 1, 0, 1, 0, 0}}, Ints{{1, 3, 0, 1, 2}}, Close{},
                          Name{"AnimationSet"}, Open{}, Name{"Animation"}, Open{}, Reference{"Nowhere"}, Name{"AnimationKey"},
                          Open{}, Ints{{2, 1, 0, 3}}, Floats{{1, 0, 0}}, Close{}, Close{}, Close{}};
  ASSERT_TRUE(readXModel(xFile(file, XForm::Text), model, nullptr));
  EXPECT_FALSE(model.animation());
}

TEST(AnimationReading, TheAnimationCrossesTheReadersAnswer) {
  MeshBuilder model;
  ASSERT_TRUE(readXModel(xtest::xFile(xtest::skinnedQuad(), XForm::Text), model, nullptr));
  const std::vector<std::uint8_t> message = writeBuilderMessage(model);
  MeshBuilder back;
  std::string error;
  ASSERT_TRUE(readBuilderMessage(message, back, &error)) << error;
  ASSERT_TRUE(back.animation());
  EXPECT_EQ(*back.animation(), *model.animation());
  // A message whose skin names a bone that is not there is refused.
  ModelAnimation broken = *model.animation();
  broken.skin.influences[0].bone = 99;
  model.setAnimation(std::make_shared<const ModelAnimation>(broken));
  EXPECT_FALSE(readBuilderMessage(writeBuilderMessage(model), back, &error));
  // And every cut of a good one.
  model.setAnimation(back.animation());
  const std::vector<std::uint8_t> good = writeBuilderMessage(model);
  for (std::size_t cut = good.size() - 1; cut + 400 > good.size(); --cut)
    EXPECT_FALSE(readBuilderMessage(std::span(good).first(cut), back, nullptr)) << cut;
}

}  // namespace
}  // namespace zen::models
