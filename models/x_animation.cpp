/*
 * Samples frame animations. A key list is read at a tick count by blending the two keys around it,
 * with rotation keys blended by slerp, and trackMatrix builds a frame's local matrix from its keys
 * and its bind matrix. ModelAnimation wraps time by its length, applies the tracks and multiplies
 * down the parent chain. That pass relies on the order consistent() checks: each parent before its
 * child, and keys sorted by time.
 */
#include "models/x_animation.h"

#include <algorithm>
#include <cmath>

namespace zen::models {
namespace {

float dot(Quaternion a, Quaternion b) { return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z; }

Quaternion normalized(Quaternion q) {
  const float len = std::sqrt(dot(q, q));
  // A zero, NaN or infinite length gives the default Quaternion instead of a division by it.
  if (!(len > 0) || !std::isfinite(len)) return {};
  return {q.w / len, q.x / len, q.y / len, q.z / len};
}

Vector3 lerp(Vector3 a, Vector3 b, float f) { return a + (b - a) * f; }

Matrix4 lerp(const Matrix4& a, const Matrix4& b, float f) {
  Matrix4 r;
  for (int i = 0; i < 16; ++i) r.m[i] = a.m[i] + (b.m[i] - a.m[i]) * f;
  return r;
}
Quaternion lerp(Quaternion a, Quaternion b, float f) { return slerp(a, b, f); }

// The value of a key list at `ticks`: the keys around it blended, or the
// end key held beyond either end.
template <typename Key>
auto valueAt(const std::vector<Key>& keys, double ticks) {
  // upper_bound finds the first key later than ticks. Among keys of equal time the last is taken,
  // so a and b below never share a time. The keys must be sorted and non-empty.
  const auto after = std::upper_bound(keys.begin(), keys.end(), ticks,
                                      [](double t, const Key& k) { return t < static_cast<double>(k.time); });
  if (after == keys.begin()) return keys.front().value;
  if (after == keys.end()) return keys.back().value;
  const Key& a = *(after - 1);
  const Key& b = *after;
  // Keys at 10 and 20 with ticks 14 give f = 0.4.
  const auto f = static_cast<float>((ticks - a.time) / (static_cast<double>(b.time) - a.time));
  return lerp(a.value, b.value, f);
}

template <typename Key>
std::uint32_t lastTimeOf(const std::vector<Key>& keys) {
  // An empty list counts as time 0.
  return keys.empty() ? 0 : keys.back().time;
}

}  // namespace

// The quaternion is normalized first, so a key that is not unit length still gives a pure
// rotation.
Matrix4 rotationMatrix(Quaternion q) {
  const auto [w, x, y, z] = normalized(q);
  Matrix4 r;
  r.at(0, 0) = 1 - 2 * (y * y + z * z);
  r.at(0, 1) = 2 * (x * y + w * z);
  r.at(0, 2) = 2 * (x * z - w * y);
  r.at(1, 0) = 2 * (x * y - w * z);
  r.at(1, 1) = 1 - 2 * (x * x + z * z);
  r.at(1, 2) = 2 * (y * z + w * x);
  r.at(2, 0) = 2 * (x * z + w * y);
  r.at(2, 1) = 2 * (y * z - w * x);
  r.at(2, 2) = 1 - 2 * (x * x + y * y);
  return r;
}

Quaternion slerp(Quaternion a, Quaternion b, float f) {
  a = normalized(a);
  b = normalized(b);
  float c = dot(a, b);
  if (c < 0) {  // q and -q are the same turn: go the shorter way
    b = {-b.w, -b.x, -b.y, -b.z};
    c = -c;
  }
  // Above 0.9995 the weights stay linear, which avoids dividing by a sine near zero.
  float wa = 1 - f, wb = f;
  if (c < 0.9995f) {  // nearly equal turns blend linearly (the sine vanishes)
    const float angle = std::acos(c), s = std::sin(angle);
    wa = std::sin((1 - f) * angle) / s;
    wb = std::sin(f * angle) / s;
  }
  return normalized({wa * a.w + wb * b.w, wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z});
}

std::uint32_t FrameTrack::lastTime() const {
  return std::max({lastTimeOf(rotations), lastTimeOf(scales), lastTimeOf(positions), lastTimeOf(matrices)});
}

Matrix4 trackMatrix(const FrameTrack& track, double ticks, const Matrix4& bind) {
  // Matrix keys replace the whole local matrix, and the bind matrix is then unused.
  if (!track.matrices.empty()) return valueAt(track.matrices, ticks);
  Matrix4 r = bind;
  // Rotation keys overwrite the bind matrix's upper 3x3, dropping its rotation and scale. Scale
  // keys then multiply row i by component i, and position keys set row 3.
  if (!track.rotations.empty()) {
    const Matrix4 turn = rotationMatrix(valueAt(track.rotations, ticks));
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) r.at(row, col) = turn.at(row, col);
  }
  if (!track.scales.empty()) {
    const Vector3 s = valueAt(track.scales, ticks);
    for (int col = 0; col < 3; ++col) {
      r.at(0, col) *= s.x;
      r.at(1, col) *= s.y;
      r.at(2, col) *= s.z;
    }
  }
  if (!track.positions.empty()) {
    const Vector3 p = valueAt(track.positions, ticks);
    r.at(3, 0) = p.x, r.at(3, 1) = p.y, r.at(3, 2) = p.z;
  }
  return r;
}

std::uint32_t ModelAnimation::length() const {
  std::uint32_t last = 0;
  for (const FrameTrack& t : tracks) last = std::max(last, t.lastTime());
  return last;
}

double ModelAnimation::wrap(double ticks) const {
  const std::uint32_t l = length();
  // No keys, a negative time or a non-finite time all give tick 0. With a length of 100, ticks 250
  // give 50 and ticks 100 wrap to 0.
  if (l == 0 || !std::isfinite(ticks) || ticks < 0) return 0;
  return std::fmod(ticks, static_cast<double>(l));
}

std::vector<Matrix4> ModelAnimation::frameMatrices(double ticks) const {
  ticks = wrap(ticks);
  std::vector<Matrix4> local(frames.size());
  for (std::size_t f = 0; f < frames.size(); ++f) local[f] = frames[f].bind;
  // When several tracks name one frame, the last one wins.
  for (const FrameTrack& t : tracks) local[t.frame] = trackMatrix(t, ticks, frames[t.frame].bind);
  // Parents come first, so each parent's matrix is final when its children need it.
  for (std::size_t f = 0; f < frames.size(); ++f)
    if (frames[f].parent != kNoParent) local[f] = local[f] * local[frames[f].parent];
  return local;
}

std::vector<Matrix4> ModelAnimation::bindMatrices() const {
  std::vector<Matrix4> global(frames.size());
  for (std::size_t f = 0; f < frames.size(); ++f)
    global[f] = frames[f].parent == kNoParent ? frames[f].bind : frames[f].bind * global[frames[f].parent];
  return global;
}

bool ModelAnimation::consistent(std::size_t vertices) const {
  // A parent index must be smaller than its child's; the single forward pass of frameMatrices and
  // bindMatrices relies on this.
  for (std::size_t f = 0; f < frames.size(); ++f)
    if (frames[f].parent != kNoParent && frames[f].parent >= f) return false;
  for (const FrameTrack& t : tracks) {
    if (t.frame >= frames.size()) return false;
    const auto sorted = [](const auto& keys) {
      return std::is_sorted(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    };
    // Equal times are allowed; only a decrease fails.
    if (!sorted(t.rotations) || !sorted(t.scales) || !sorted(t.positions) || !sorted(t.matrices)) return false;
  }
  // The tick rate must be finite and positive, and the skin must fit the vertex and frame counts.
  return std::isfinite(ticksPerSecond) && ticksPerSecond > 0 && skin.consistent(vertices, frames.size());
}

}  // namespace zen::models
