#pragma once
// Skinning: each vertex of a model follows one or more bones, each with a
// weight; a bone is a frame of the model and an offset matrix that takes a
// vertex from the coordinates the model was read in (its bind pose) into
// the frame's. A vertex at a time is the weighted sum of its bind position
// carried through each of its bones' matrices (offset times the frame's
// matrix at that time), row vectors as in geometry.h:
//
//   v(t) = sum over its bones i of  weight_i * (v_bind * offset_i * frame_i(t))
//
// Normals are carried the same way without the translation, then made unit
// length again. A vertex without bones stays where it is.

#include <cstdint>
#include <span>
#include <vector>

#include "models/geometry.h"

namespace zen::models {

struct Bone {
  std::uint32_t frame = 0;  // index into the model's frames
  Matrix4 offset;           // bind coordinates to the frame's
  bool operator==(const Bone&) const = default;
};

struct Influence {
  std::uint32_t bone = 0;
  float weight = 0;
  bool operator==(const Influence&) const = default;
};

struct Skin {
  std::vector<Bone> bones;
  // The influences of vertex v are influences[influenceStart[v]] to
  // influences[influenceStart[v + 1] - 1]; influenceStart has one entry
  // more than there are vertices (or none at all: no vertex moves).
  std::vector<std::uint32_t> influenceStart;
  std::vector<Influence> influences;
  bool operator==(const Skin&) const = default;

  std::size_t vertexCount() const { return influenceStart.empty() ? 0 : influenceStart.size() - 1; }
  // Sizes that agree with each other and bones that name frames below
  // `frames`, for `vertices` vertices.
  bool consistent(std::size_t vertices, std::size_t frames) const;
};

// Each bone's matrix: its offset times its frame's matrix in `frameMatrices`.
std::vector<Matrix4> boneMatrices(const Skin& skin, std::span<const Matrix4> frameMatrices);

// The skinned positions of `bind` (one per vertex of the skin).
void skinPositions(const Skin& skin, std::span<const Matrix4> bones, std::span<const Vector3> bind,
                   std::span<Vector3> out);
// The skinned direction of vertex `vertex`'s normal `bind`, unit length.
Vector3 skinNormal(const Skin& skin, std::span<const Matrix4> bones, std::uint32_t vertex, Vector3 bind);

}  // namespace zen::models
