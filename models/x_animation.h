#pragma once
// The animation of a `.x` model and its evaluation at a time: the model's
// frame hierarchy with each frame's bind matrix, one animation set (key
// lists that move frames), and the skin that ties the model's vertices to
// the frames (skinning.h). A mesh that is not skinned is tied to its own
// frame with weight 1, so one rule moves every vertex.
//
// Format notes (AnimationSet, Animation, AnimationKey):
//  - an Animation names its frame by a reference "{ name }" and holds
//    AnimationKey objects: keyType; nKeys; then per key: time (ticks);
//    nValues; the values. keyType 0 is a rotation quaternion written
//    w, x, y, z, the inverse (conjugate) of the turn it poses; 1 a scale x, y, z; 2 a position x, y, z; 4 a whole
//    matrix of 16 numbers (row vectors);
//  - times are in ticks; AnimTicksPerSecond at the top of the file says how
//    many make a second (4800 when the file does not say);
//  - AnimationOptions (open or closed, spline or linear positions) are not
//    followed: every set loops, and positions are blended linearly.
//
// Evaluation: between two keys rotations are slerped (the shorter way),
// scales, positions and matrices blended linearly; before the first key
// and after the last a key list holds its end value; one key holds always.
// A frame with matrix keys takes their matrix; otherwise its matrix is
// scale * rotation * translation, and a kind without keys keeps the frame's
// bind matrix for it (its 3x3 part for rotation, its last row for
// position; scale keys scale the 3x3 part). Time wraps over the set's
// length, the time of its last key.

#include <cstdint>
#include <string>
#include <vector>

#include "models/geometry.h"
#include "models/skinning.h"

namespace zen::models {

// A rotation as a unit quaternion, w the real part.
struct Quaternion {
  float w = 1, x = 0, y = 0, z = 0;
  bool operator==(const Quaternion&) const = default;
};
// The turn of a quaternion as a row-vector matrix: (cos a/2, axis sin a/2)
// is Matrix4::rotation(axis, a).
Matrix4 rotationMatrix(Quaternion q);
// Spherical interpolation from a (f = 0) to b (f = 1), the shorter way.
Quaternion slerp(Quaternion a, Quaternion b, float f);

struct RotationKey {
  std::uint32_t time = 0;
  Quaternion value;
  bool operator==(const RotationKey&) const = default;
};
struct VectorKey {
  std::uint32_t time = 0;
  Vector3 value;
  bool operator==(const VectorKey&) const = default;
};
struct MatrixKey {
  std::uint32_t time = 0;
  Matrix4 value;
  bool operator==(const MatrixKey&) const = default;
};

// The keys of one frame in one set, each list in time order.
struct FrameTrack {
  std::uint32_t frame = 0;
  std::vector<RotationKey> rotations;
  std::vector<VectorKey> scales;
  std::vector<VectorKey> positions;
  std::vector<MatrixKey> matrices;
  bool operator==(const FrameTrack&) const = default;
  // The time of its last key (0 without keys).
  std::uint32_t lastTime() const;
};

inline constexpr std::uint32_t kNoParent = UINT32_MAX;

struct AnimationFrame {
  std::uint32_t parent = kNoParent;  // always an earlier frame
  Matrix4 bind;                      // relative to the parent
  bool operator==(const AnimationFrame&) const = default;
};

inline constexpr double kDefaultTicksPerSecond = 4800;

struct ModelAnimation {
  std::string name;                       // the set's name, when it has one
  std::vector<AnimationFrame> frames;     // parents before children
  std::vector<FrameTrack> tracks;         // at most one per frame
  double ticksPerSecond = kDefaultTicksPerSecond;
  Skin skin;                              // one entry per vertex of the model
  bool operator==(const ModelAnimation&) const = default;

  // The set's length in ticks: the time of its last key.
  std::uint32_t length() const;
  // `ticks` (any number of them, >= 0) wrapped into 0 .. length.
  double wrap(double ticks) const;
  // Every frame's matrix relative to the model (the root frames' parent)
  // at `ticks`, wrapped.
  std::vector<Matrix4> frameMatrices(double ticks) const;
  // The same at the bind pose.
  std::vector<Matrix4> bindMatrices() const;
  // Sizes and indices that agree with each other, for `vertices` vertices.
  bool consistent(std::size_t vertices) const;
};

// A frame's matrix relative to its parent at `ticks` (not wrapped).
Matrix4 trackMatrix(const FrameTrack& track, double ticks, const Matrix4& bind);

}  // namespace zen::models
