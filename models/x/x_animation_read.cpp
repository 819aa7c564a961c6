#include "models/x/x_animation_read.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "models/x/x_body_numbers.h"

namespace zen::models {
namespace {

// Key times are kept below this, so that a time fits every counter that shows it.
constexpr std::uint64_t kTimeLimit = std::uint64_t{1} << 31;

// One vertex's pull towards one bone, before they are grouped by vertex.
struct Pull {
  std::uint32_t vertex, bone;
  float weight;
};

class AnimationReader {
 public:
  AnimationReader(const std::vector<XObject>& top, std::size_t vertices) : m_vertices(vertices) {
    for (const XObject& o : top) walk(o, kNoParent);
  }

  std::optional<ModelAnimation> read(const std::vector<XObject>& top) {
    const XObject* set = nullptr;
    for (const XObject& o : top) {
      if (o.is("AnimTicksPerSecond") && !o.numbers.empty() && o.numbers.front() > 0)
        m_out.ticksPerSecond = o.numbers.front();
      if (!set && o.is("AnimationSet")) {
        readSet(o);
        if (!m_out.tracks.empty()) set = &o;
      }
    }
    if (!set) return std::nullopt;
    m_out.name = set->name;
    skin();
    return std::move(m_out);
  }

 private:
  struct Mesh {
    const XObject* object;
    std::uint64_t base;
    std::uint32_t vertices;
    std::uint32_t frame;  // kNoParent: outside every frame
  };

  // The frames and meshes, in the order readXModel walks them.
  void walk(const XObject& o, std::uint32_t parent) {
    if (o.is("Mesh")) {
      // The count readXModel checked; one that cannot be is caught in skin().
      const double first = o.numbers.empty() ? 0 : o.numbers.front();
      const auto n = static_cast<std::uint32_t>(std::clamp(first, 0.0, double{UINT32_MAX}));
      m_meshes.push_back({&o, m_base, n, parent});
      m_base += n;
      return;
    }
    if (!o.is("Frame")) return;
    AnimationFrame frame;
    frame.parent = parent;
    for (const XObject& c : o.children)
      if (c.is("FrameTransformMatrix") && c.numbers.size() >= 16) {
        for (int i = 0; i < 16; ++i) frame.bind.m[i] = static_cast<float>(c.numbers[i]);
        break;
      }
    const auto index = static_cast<std::uint32_t>(m_out.frames.size());
    m_out.frames.push_back(frame);
    if (!o.name.empty()) m_frameNamed.emplace(o.name, index);
    for (const XObject& c : o.children) walk(c, index);
  }

  std::optional<std::uint32_t> frameNamed(const std::string& name) const {
    const auto it = m_frameNamed.find(name);
    return it == m_frameNamed.end() ? std::nullopt : std::optional(it->second);
  }

  // Tracks are only kept from the first set that has any, so the frames
  // taken are marked once for the whole file.
  void readSet(const XObject& set) {
    std::vector<bool>& taken = m_taken;
    taken.resize(m_out.frames.size());
    for (const XObject& a : set.children) {
      if (!a.is("Animation")) continue;
      // The frame it moves is a reference; a second track of a frame is left out.
      const auto frame = a.references.empty() ? std::nullopt : frameNamed(a.references.front());
      if (!frame || taken[*frame]) continue;
      FrameTrack track;
      track.frame = *frame;
      for (const XObject& c : a.children)
        if (c.is("AnimationKey")) keys(c, track);
      if (track.rotations.empty() && track.scales.empty() && track.positions.empty() && track.matrices.empty()) continue;
      taken[*frame] = true;
      m_out.tracks.push_back(std::move(track));
    }
  }

  // One AnimationKey into `track`; a list with a key that does not fit is left out whole.
  static void keys(const XObject& o, FrameTrack& track) {
    XBodyNumbers n(o.numbers);
    const auto type = n.whole(5);
    if (!type || *type == 3) return;
    const std::uint32_t size = *type == 0 ? 4 : *type == 4 ? 16 : 3;
    const auto count = n.count(2 + size);
    if (!count) return;
    std::vector<RotationKey> rotations;
    std::vector<VectorKey> vectors;
    std::vector<MatrixKey> matrices;
    for (std::uint32_t k = 0; k < *count; ++k) {
      const auto time = n.whole(kTimeLimit);
      const auto values = n.whole();
      if (!time || values != size || n.left() < size) return;
      if (*type == 0) {
        // A file holds each key's turn inverted: (w, x, y, z) is the conjugate
        // of the turn that poses the frame.
        RotationKey key{*time, {}};
        for (float* v : {&key.value.w, &key.value.x, &key.value.y, &key.value.z}) *v = static_cast<float>(*n.real());
        key.value.x = -key.value.x, key.value.y = -key.value.y, key.value.z = -key.value.z;
        rotations.push_back(key);
      } else if (*type == 4) {
        matrices.push_back({*time, *n.matrix()});
      } else {
        VectorKey key{*time, {}};
        for (float* v : {&key.value.x, &key.value.y, &key.value.z}) *v = static_cast<float>(*n.real());
        vectors.push_back(key);
      }
    }
    const auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
    std::stable_sort(rotations.begin(), rotations.end(), byTime);
    std::stable_sort(vectors.begin(), vectors.end(), byTime);
    std::stable_sort(matrices.begin(), matrices.end(), byTime);
    switch (*type) {
      case 0: track.rotations = std::move(rotations); break;
      case 1: track.scales = std::move(vectors); break;
      case 2: track.positions = std::move(vectors); break;
      case 4: track.matrices = std::move(matrices); break;
    }
  }

  // The skin of every mesh: its skin weights' bones, or its own frame.
  void skin() {
    const std::vector<Matrix4> bind = m_out.bindMatrices();
    std::vector<Pull> pulls;
    for (const Mesh& mesh : m_meshes) {
      if (mesh.base + mesh.vertices > m_vertices) break;  // not as the model was read
      const Matrix4 undo = mesh.frame == kNoParent ? Matrix4{} : bind[mesh.frame].affineInverse();
      std::vector<bool> weighted(mesh.vertices);
      for (const XObject& c : mesh.object->children) {
        if (!c.is("SkinWeights") || c.strings.empty()) continue;
        const auto frame = frameNamed(c.strings.front());
        XBodyNumbers n(c.numbers);
        const auto count = n.count(2);
        if (!frame || !count || n.left() < std::size_t{*count} * 2 + 16) continue;
        std::vector<std::uint32_t> vertex(*count);
        bool fits = true;
        for (std::uint32_t& v : vertex) {
          const auto i = n.whole(mesh.vertices);
          fits = fits && i;
          v = i.value_or(0);
        }
        if (!fits) continue;
        std::vector<float> weight(*count);
        for (float& w : weight) w = static_cast<float>(*n.real());
        const std::uint32_t bone = addBone(*frame, undo * *n.matrix());
        for (std::uint32_t i = 0; i < *count; ++i) {
          pulls.push_back({static_cast<std::uint32_t>(mesh.base + vertex[i]), bone, weight[i]});
          weighted[vertex[i]] = true;
        }
      }
      if (mesh.frame == kNoParent) continue;  // nothing to follow
      std::optional<std::uint32_t> own;
      for (std::uint32_t v = 0; v < mesh.vertices; ++v) {
        if (weighted[v]) continue;
        if (!own) own = addBone(mesh.frame, undo);
        pulls.push_back({static_cast<std::uint32_t>(mesh.base + v), *own, 1});
      }
    }
    // Grouped by vertex, in the order they were found.
    Skin& s = m_out.skin;
    s.influenceStart.assign(m_vertices + 1, 0);
    for (const Pull& p : pulls) ++s.influenceStart[p.vertex + 1];
    for (std::size_t v = 0; v < m_vertices; ++v) s.influenceStart[v + 1] += s.influenceStart[v];
    s.influences.resize(pulls.size());
    std::vector<std::uint32_t> next(s.influenceStart.begin(), s.influenceStart.end() - 1);
    for (const Pull& p : pulls) s.influences[next[p.vertex]++] = {p.bone, p.weight};
  }

  std::uint32_t addBone(std::uint32_t frame, const Matrix4& offset) {
    m_out.skin.bones.push_back({frame, offset});
    return static_cast<std::uint32_t>(m_out.skin.bones.size() - 1);
  }

  std::size_t m_vertices;
  std::uint64_t m_base = 0;
  std::vector<Mesh> m_meshes;
  std::map<std::string, std::uint32_t> m_frameNamed;
  std::vector<bool> m_taken;  // frames that have a track
  ModelAnimation m_out;
};

}  // namespace

std::optional<ModelAnimation> readXAnimation(const std::vector<XObject>& top, std::size_t vertices) {
  AnimationReader reader(top, vertices);
  return reader.read(top);
}

}  // namespace zen::models
