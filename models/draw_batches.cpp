#include "models/draw_batches.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace zen::models {
namespace {

std::uint8_t colourByte(float c) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(std::isfinite(c) ? c : 1.0f, 0.0f, 1.0f) * 255));
}

// The material of face f; 0 where the builder names none.
std::uint32_t materialOf(const MeshBuilder& b, std::size_t face) {
  const auto& materials = b.faceMaterials();
  return face < materials.size() ? materials[face] : 0;
}

// What colours a corner: its vertex's colour when the model has vertex
// colours (all corners of a vertex agree), otherwise its face's material.
class CornerColours {
 public:
  explicit CornerColours(const MeshBuilder& b) : m_b(b) {
    for (const Material& m : b.materials()) m_materials.push_back(packColour(m.faceColor[0], m.faceColor[1], m.faceColor[2], m.faceColor[3]));
    for (const VertexColor& c : b.vertexColors()) m_vertices.push_back(packColour(c.r, c.g, c.b, c.a));
  }
  // Which colour a corner of face f has: the same key, the same colour.
  std::uint32_t key(std::size_t face) const { return m_vertices.empty() ? materialOf(m_b, face) : 0; }
  std::uint32_t colour(std::uint32_t vertex, std::uint32_t key) const {
    if (!m_vertices.empty()) return vertex < m_vertices.size() ? m_vertices[vertex] : kWhite;
    return key < m_materials.size() ? m_materials[key] : kWhite;  // no materials: a game mesh, white
  }

 private:
  static constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
  const MeshBuilder& m_b;
  std::vector<std::uint32_t> m_materials, m_vertices;
};

struct CornerKey {
  std::uint32_t vertex, normal, colour;
  bool operator==(const CornerKey&) const = default;
};
struct CornerKeyHash {
  std::size_t operator()(const CornerKey& k) const {
    return std::hash<std::uint64_t>()((std::uint64_t{k.vertex} << 32 | k.normal) ^ (std::uint64_t{k.colour} * 0x9E3779B97F4A7C15u));
  }
};

// Most vertices have a single draw vertex: the first of each vertex is found
// through a per-vertex slot, only further ones through a hash map.
void mergeCorners(const MeshBuilder& b, DrawBatches& out) {
  const auto& corners = b.cornerVertices();
  const auto& cornerNormals = b.cornerNormals();
  const CornerColours colours(b);
  out.vertices.reserve(b.GetVertexCount());
  constexpr std::uint32_t kNone = UINT32_MAX;
  std::vector<std::uint32_t> firstNormal(b.GetVertexCount(), kNone), firstColour(b.GetVertexCount(), kNone),
      firstIndex(b.GetVertexCount(), kNone);
  std::unordered_map<CornerKey, std::uint32_t, CornerKeyHash> more;
  out.cornerVertex.assign(corners.size(), 0);
  for (std::size_t f = 0; f < b.GetFaceCount(); ++f) {
    const std::uint32_t colourKey = colours.key(f);
    for (std::uint32_t c = b.faceStart()[f]; c < b.faceStart()[f + 1]; ++c) {
      const std::uint32_t v = corners[c], n = cornerNormals[c];
      std::uint32_t index;
      if (firstNormal[v] == n && firstColour[v] == colourKey) {
        index = firstIndex[v];
      } else {
        const CornerKey key{v, n, colourKey};
        auto it = firstNormal[v] == kNone ? more.end() : more.find(key);
        if (it != more.end()) {
          index = it->second;
        } else {
          index = static_cast<std::uint32_t>(out.vertices.size());
          out.vertices.push_back({v, n, colours.colour(v, colourKey)});
          if (firstNormal[v] == kNone) {
            firstNormal[v] = n;
            firstColour[v] = colourKey;
            firstIndex[v] = index;
          } else {
            more.emplace(key, index);
          }
        }
      }
      out.cornerVertex[c] = index;
    }
  }
}

// Faces as fans of triangles, corners in their order; the faces of each
// texture together, after the untextured ones.
void fanFaces(const MeshBuilder& b, const std::vector<int>& textureOfMaterial, DrawBatches& out) {
  int textureCount = 0;
  for (int t : textureOfMaterial) textureCount = std::max(textureCount, t + 1);
  const auto groupOf = [&](std::size_t f) {
    const std::uint32_t m = materialOf(b, f);
    return m < textureOfMaterial.size() ? std::max(textureOfMaterial[m], -1) : -1;
  };
  std::vector<std::uint32_t>& indices = out.indices;
  indices.reserve(b.cornerVertices().size() * 3 / 2 + 3);
  for (int group = -1; group < textureCount; ++group) {
    const std::size_t first = indices.size();
    for (std::size_t f = 0; f < b.GetFaceCount(); ++f) {
      if (groupOf(f) != group) continue;
      const std::uint32_t begin = b.faceStart()[f], end = b.faceStart()[f + 1];
      for (std::uint32_t i = begin + 1; i + 1 < end; ++i)
        indices.insert(indices.end(), {out.cornerVertex[begin], out.cornerVertex[i], out.cornerVertex[i + 1]});
    }
    if (indices.size() > first) out.groups.push_back({group, first, indices.size() - first});
  }
}

}  // namespace

std::uint32_t packColour(float red, float green, float blue, float alpha) {
  return colourByte(red) | colourByte(green) << 8 | colourByte(blue) << 16 | std::uint32_t{colourByte(alpha)} << 24;
}

DrawBatches buildDrawBatches(const MeshBuilder& builder, const std::vector<int>& textureOfMaterial) {
  DrawBatches out;
  mergeCorners(builder, out);
  fanFaces(builder, textureOfMaterial, out);
  return out;
}

}  // namespace zen::models
