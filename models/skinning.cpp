/*
 * Checks and applies a Skin. consistent confirms that bone frames, the influenceStart ranges and
 * influence bones all fall in range. boneMatrices then makes one matrix per bone, which
 * skinPositions and skinNormal blend by weight for each vertex. Those two index skin.influences
 * and bones as given, so consistent should hold and bones should come from boneMatrices.
 */
#include "models/skinning.h"

namespace zen::models {

bool Skin::consistent(std::size_t vertices, std::size_t frames) const {
  for (const Bone& b : bones)
    if (b.frame >= frames) return false;
  if (influenceStart.empty()) return influences.empty();
  // For example, 3 vertices with 5 influences need 4 starts, such as {0, 2, 2, 5}: the first is 0
  // and the last is 5.
  if (influenceStart.size() != vertices + 1 || influenceStart.front() != 0 || influenceStart.back() != influences.size())
    return false;
  for (std::size_t v = 0; v + 1 < influenceStart.size(); ++v)
    if (influenceStart[v] > influenceStart[v + 1]) return false;
  for (const Influence& i : influences)
    if (i.bone >= bones.size()) return false;
  return true;
}

std::vector<Matrix4> boneMatrices(const Skin& skin, std::span<const Matrix4> frameMatrices) {
  std::vector<Matrix4> out;
  out.reserve(skin.bones.size());
  for (const Bone& b : skin.bones) out.push_back(b.offset * frameMatrices[b.frame]);
  return out;
}

void skinPositions(const Skin& skin, std::span<const Matrix4> bones, std::span<const Vector3> bind, std::span<Vector3> out) {
  // Stops at the shortest of skin, bind and out; entries of out past that are left as they are.
  for (std::size_t v = 0; v < skin.vertexCount() && v < bind.size() && v < out.size(); ++v) {
    const std::uint32_t first = skin.influenceStart[v], end = skin.influenceStart[v + 1];
    if (first == end) {
      out[v] = bind[v];
      continue;
    }
    Vector3 sum;
    for (std::uint32_t i = first; i < end; ++i) {
      const Influence& in = skin.influences[i];
      sum += bones[in.bone].transformPoint(bind[v]) * in.weight;
    }
    out[v] = sum;
  }
}

Vector3 skinNormal(const Skin& skin, std::span<const Matrix4> bones, std::uint32_t vertex, Vector3 bind) {
  if (vertex >= skin.vertexCount()) return bind;
  const std::uint32_t first = skin.influenceStart[vertex], end = skin.influenceStart[vertex + 1];
  if (first == end) return bind;
  Vector3 sum;
  for (std::uint32_t i = first; i < end; ++i) {
    const Influence& in = skin.influences[i];
    sum += bones[in.bone].transformDirection(bind) * in.weight;
  }
  // Blending directions shortens them, so the weighted sum is made unit length again.
  return normalized(sum);
}

}  // namespace zen::models
