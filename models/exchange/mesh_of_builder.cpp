/*
 * Turns a MeshBuilder's faces into a game mesh. Each builder vertex keeps the first normal its
 * corners give it, and every other distinct normal at that vertex gets a copy of the vertex
 * appended after the builder's vertices. Faces are fanned into triangles through these game
 * vertices per corner, zero normals are then replaced by smooth ones from smoothNormals, and
 * materials become texture records. Each failure sets out.error and returns early.
 */
#include "models/exchange/mesh_of_builder.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>

#include "mesh/mesh_format.h"
#include "models/exchange/gltf_model.h"

namespace zen::models {
namespace {

// Material names that stand for "no texture record".
constexpr const char* kNoRecordNames[] = {"", "default", "DefaultMaterial"};

using NormalBits = std::array<std::uint32_t, 3>;

// A normal's bits, every normal of length zero as one (+0, +0, +0): it
// stands for "none" and gets a smooth normal.
NormalBits normalBits(const Vector3& n) {
  // Compares as floats, so -0 counts as zero too and every zero normal maps to the same all-zero
  // bits.
  if (n.x == 0 && n.y == 0 && n.z == 0) return {0, 0, 0};
  return {std::bit_cast<std::uint32_t>(n.x), std::bit_cast<std::uint32_t>(n.y), std::bit_cast<std::uint32_t>(n.z)};
}

bool isUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Checks only the lead byte's length class and that continuation bytes follow it; 0 marks a
    // byte that cannot lead.
    const std::size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// Text that is valid UTF-8, plain ASCII included, is converted to Latin-1; other text is taken as
// one byte per character already.
std::string gameText(const std::string& text) { return isUtf8(text) ? latin1OfUtf8(text) : text; }

std::string tooManyVertices(std::size_t count) {
  return "the model has at least " + std::to_string(count) + " vertices; a game mesh can index at most " +
         std::to_string(mesh::kMaxVertices);
}

}  // namespace

// Adds each triangle's unnormalised cross product to its three vertices, so larger triangles weigh
// more, then normalises; a vertex in no triangle, or whose sum is zero or not finite, gets the
// zero normal.
std::vector<mesh::Normal> smoothNormals(const std::vector<mesh::Vertex>& vertices,
                                        const std::vector<mesh::Polygon>& triangles) {
  std::vector<std::array<double, 3>> sum(vertices.size(), {0, 0, 0});
  for (const mesh::Polygon& t : triangles) {
    const mesh::Vertex &a = vertices[t.index[0]], &b = vertices[t.index[1]], &c = vertices[t.index[2]];
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const std::array<double, 3> n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
    for (std::int16_t i : t.index)
      for (int k = 0; k < 3; ++k) sum[i][k] += n[k];
  }
  std::vector<mesh::Normal> normals;
  normals.reserve(sum.size());
  for (const auto& s : sum) {
    const double length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    normals.push_back(length > 0 && std::isfinite(length)
                          ? mesh::Normal{float(s[0] / length), float(s[1] / length), float(s[2] / length)}
                          : mesh::Normal{});
  }
  return normals;
}

// Fills out.mesh of the given kind; on failure out.error is set and the mesh is left partial.
MeshOfBuilder meshOfBuilder(const MeshBuilder& builder, mesh::MeshKind kind) {
  MeshOfBuilder out;
  mesh::Mesh& m = out.mesh;
  m.kind = kind;
  const std::size_t vertexCount = builder.GetVertexCount();
  if (vertexCount > mesh::kMaxVertices) {
    out.error = tooManyVertices(vertexCount);
    return out;
  }

  // Game vertex of each corner: the builder's vertex for its first normal,
  // a copy after the builder's vertices for every other normal.
  const auto& cornerVertex = builder.cornerVertices();
  const auto& cornerNormal = builder.cornerNormals();
  std::vector<std::optional<NormalBits>> first(vertexCount);
  std::map<std::pair<std::uint32_t, NormalBits>, std::uint32_t> copies;
  std::vector<std::uint32_t> copyOf;  // the builder vertex of each copy
  std::vector<NormalBits> copyNormal;
  std::vector<std::uint32_t> gameCorner(cornerVertex.size());
  for (std::size_t c = 0; c < cornerVertex.size(); ++c) {
    const std::uint32_t v = cornerVertex[c];
    const NormalBits n = normalBits(builder.normals()[cornerNormal[c]]);
    // The first corner seen at a vertex fixes that vertex's own normal.
    if (!first[v]) first[v] = n;
    if (*first[v] == n) {
      gameCorner[c] = v;
      continue;
    }
    // One copy per (vertex, normal) pair: for vertex 5 met with normals A, B, B, the first corner
    // keeps 5 and the other two share the copy numbered vertexCount + 0.
    const auto [it, added] = copies.try_emplace({v, n}, static_cast<std::uint32_t>(vertexCount + copyOf.size()));
    if (added) {
      // The cap is checked before a copy is recorded, counting the new copy.
      if (vertexCount + copyOf.size() + 1 > mesh::kMaxVertices) {
        out.error = tooManyVertices(vertexCount + copyOf.size() + 1);
        return out;
      }
      copyOf.push_back(v);
      copyNormal.push_back(n);
    }
    gameCorner[c] = it->second;
  }

  const auto normalOf = [](const NormalBits& b) {
    return mesh::Normal{std::bit_cast<float>(b[0]), std::bit_cast<float>(b[1]), std::bit_cast<float>(b[2])};
  };
  for (std::size_t v = 0; v < vertexCount; ++v) {
    const Vector3& p = builder.vertices()[v];
    m.vertices.push_back({p.x, p.y, p.z, 0});
    // A builder vertex that no corner uses has no normal and gets the zero normal for now.
    m.normals.push_back(first[v] ? normalOf(*first[v]) : mesh::Normal{});
  }
  for (std::size_t k = 0; k < copyOf.size(); ++k) {
    // A copy repeats its builder vertex's position; all builder vertices are in m.vertices by now,
    // so the index is valid.
    m.vertices.push_back(m.vertices[copyOf[k]]);
    m.normals.push_back(normalOf(copyNormal[k]));
  }

  for (std::size_t f = 0; f < builder.GetFaceCount(); ++f) {
    const std::uint32_t begin = builder.faceStart()[f], end = builder.faceStart()[f + 1];
    // Fans each face from its first corner: a quad of corners b to b+3 gives (b, b+1, b+2) and (b,
    // b+2, b+3); faces with fewer than three corners give nothing.
    for (std::uint32_t c = begin + 1; end - begin >= 3 && c + 1 < end; ++c) {
      mesh::Polygon triangle;
      triangle.index = {static_cast<std::int16_t>(gameCorner[begin]), static_cast<std::int16_t>(gameCorner[c]),
                        static_cast<std::int16_t>(gameCorner[c + 1])};
      m.polygons.push_back(triangle);
    }
  }
  if (m.polygons.empty()) {
    out.error = "the model has no triangles";
    return out;
  }

  // Vertices without a normal get the smooth one.
  std::vector<bool> none(m.normals.size());
  bool anyNone = false;
  for (std::size_t v = 0; v < m.normals.size(); ++v)
    anyNone |= none[v] = m.normals[v] == mesh::Normal{};
  if (anyNone) {
    const std::vector<mesh::Normal> smooth = smoothNormals(m.vertices, m.polygons);
    for (std::size_t v = 0; v < m.normals.size(); ++v)
      if (none[v]) m.normals[v] = smooth[v];
  }

  for (const Material& material : builder.materials()) {
    // A material is skipped only when it has no texture file and its name is one of
    // kNoRecordNames; any material with a texture file becomes a record.
    bool noRecord = material.textureFile.empty();
    if (noRecord) {
      noRecord = false;
      for (const char* name : kNoRecordNames) noRecord |= material.name == name;
    }
    if (noRecord) continue;
    mesh::TextureInfo info;
    info.a = gameText(material.name);
    info.b = gameText(material.textureFile);
    m.textures.push_back(std::move(info));
  }
  return out;
}

}  // namespace zen::models
