/*
 * Keeps a mesh as flat arrays: positions, normals, a running start offset per face into two
 * parallel corner arrays (vertex and normal indices), and optional per-vertex and per-face extras.
 * Faces are opened with CreateFace and filled through the returned Face, which calls back into
 * addCorner. Every mutation calls touch, so revision moves. GenerateNormals rebuilds the normal
 * list from face normals by grouping corners per vertex, while faceNormal and GetBox only read the
 * arrays.
 */
#include "models/mesh_builder.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace zen::models {

std::uint64_t MeshBuilder::nextRevision() {
  // One atomic counter serves all builders, so builders on different threads still get distinct
  // values; the pre-increment makes the first value 1.
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

float Box::largestExtent() const {
  // The 0 in the list keeps an all-zero or inverted box from giving a negative extent.
  return std::max({0.0f, max.x - min.x, max.y - min.y, max.z - min.z});
}

bool MeshBuilder::Face::AddVertexAndNormalIndexed(std::uint32_t vertex, std::uint32_t normal) {
  return m_builder->addCorner(m_index, vertex, normal);
}

std::uint32_t MeshBuilder::AddVertex(float x, float y, float z) {
  m_vertices.push_back({x, y, z});
  touch();
  return static_cast<std::uint32_t>(m_vertices.size() - 1);
}

std::uint32_t MeshBuilder::AddNormal(float x, float y, float z) {
  m_normals.push_back({x, y, z});
  touch();
  return static_cast<std::uint32_t>(m_normals.size() - 1);
}

MeshBuilder::Face MeshBuilder::CreateFace() {
  // The new face starts and ends where the last one ends, so it has no corners yet; m_faceStart
  // stays one entry longer than the face count.
  m_faceStart.push_back(m_faceStart.back());
  // Face materials are either empty or one per face; once set, each new face gets material 0 to
  // keep that size.
  if (!m_faceMaterial.empty()) m_faceMaterial.push_back(0);
  touch();
  return Face(this, GetFaceCount() - 1);
}

bool MeshBuilder::addCorner(std::size_t face, std::uint32_t vertex, std::uint32_t normal) {
  if (face >= GetFaceCount() || vertex >= m_vertices.size() || normal >= m_normals.size()) return false;
  // The end of the face, which is where the new corner goes.
  const std::uint32_t at = m_faceStart[face + 1];
  if (face + 1 == GetFaceCount()) {  // the usual case: the newest face grows at the end
    m_cornerVertex.push_back(vertex);
    m_cornerNormal.push_back(normal);
  } else {
    // Adding to an earlier face shifts all later corners by one, which costs time linear in the
    // corner count.
    m_cornerVertex.insert(m_cornerVertex.begin() + at, vertex);
    m_cornerNormal.insert(m_cornerNormal.begin() + at, normal);
  }
  // Every later start moves by one: starts {0, 3, 6} with a corner added to face 0 become {0, 4,
  // 7}.
  for (std::size_t f = face + 1; f < m_faceStart.size(); ++f) ++m_faceStart[f];
  touch();
  return true;
}

void MeshBuilder::Empty() {
  m_vertices.clear();
  m_normals.clear();
  // The leading 0 is kept so that GetFaceCount gives 0 and CreateFace can still read back().
  m_faceStart.assign(1, 0);
  m_cornerVertex.clear();
  m_cornerNormal.clear();
  m_textureCoords.clear();
  m_vertexColors.clear();
  m_materials.clear();
  m_faceMaterial.clear();
  m_animation.reset();
  touch();
}

void MeshBuilder::reserve(std::size_t vertices, std::size_t faces, std::size_t corners) {
  m_vertices.reserve(vertices);
  m_normals.reserve(vertices);
  m_faceStart.reserve(faces + 1);
  m_cornerVertex.reserve(corners);
  m_cornerNormal.reserve(corners);
}

bool MeshBuilder::setTextureCoords(std::vector<TextureCoord> coords) {
  // An empty list clears the coordinates; any other list must match the vertex count, so it has to
  // be set after the vertices are added.
  if (!coords.empty() && coords.size() != m_vertices.size()) return false;
  m_textureCoords = std::move(coords);
  touch();
  return true;
}

bool MeshBuilder::setVertexColors(std::vector<VertexColor> colors) {
  if (!colors.empty() && colors.size() != m_vertices.size()) return false;
  m_vertexColors = std::move(colors);
  touch();
  return true;
}

bool MeshBuilder::setFaceMaterials(std::vector<std::uint32_t> faceMaterials) {
  if (!faceMaterials.empty() && faceMaterials.size() != GetFaceCount()) return false;
  // Every index must name an existing material, so setMaterials has to come first.
  for (std::uint32_t m : faceMaterials)
    if (m >= m_materials.size()) return false;
  m_faceMaterial = std::move(faceMaterials);
  touch();
  return true;
}

Vector3 faceNormal(const MeshBuilder& builder, std::size_t face) {
  const auto& corners = builder.cornerVertices();
  const auto& vertices = builder.vertices();
  const std::uint32_t begin = builder.faceStart()[face], end = builder.faceStart()[face + 1];
  // Fewer than three corners span no area, and the zero vector is returned.
  if (end - begin < 3) return {};
  const Vector3 origin = vertices[corners[begin]];
  Vector3 sum;
  // Fans triangles out from the first corner and sums their cross products; a quad splits into (0,
  // 1, 2) and (0, 2, 3).
  for (std::uint32_t i = begin + 1; i + 1 < end; ++i)
    sum += cross(vertices[corners[i]] - origin, vertices[corners[i + 1]] - origin);
  return normalized(sum);
}

void MeshBuilder::GenerateNormals(float creaseAngle, bool useCreaseAngle) {
  const std::size_t faces = GetFaceCount();
  std::vector<Vector3> faceNormals(faces);
  for (std::size_t f = 0; f < faces; ++f) faceNormals[f] = faceNormal(*this, f);
  // Maps each corner back to its face, so the per-vertex pass can look up the face normal of any
  // corner.
  std::vector<std::uint32_t> cornerFace(m_cornerVertex.size());
  for (std::size_t f = 0; f < faces; ++f)
    std::fill(cornerFace.begin() + m_faceStart[f], cornerFace.begin() + m_faceStart[f + 1], static_cast<std::uint32_t>(f));

  // The corners around each vertex, grouped by vertex (counting sort).
  const std::size_t vertexCount = m_vertices.size();
  std::vector<std::uint32_t> start(vertexCount + 1, 0);
  // Counting sort: corner vertices {2, 0, 2} with 3 vertices give counts {0, 1, 0, 2}, and the
  // prefix sums turn these into starts {0, 1, 1, 3}.
  for (std::uint32_t v : m_cornerVertex) ++start[v + 1];
  for (std::size_t v = 0; v < vertexCount; ++v) start[v + 1] += start[v];
  std::vector<std::uint32_t> around(m_cornerVertex.size());
  {
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    // fill is a write cursor per vertex, so around lists corner indices grouped by vertex, in
    // corner order within each group.
    for (std::uint32_t c = 0; c < m_cornerVertex.size(); ++c) around[fill[m_cornerVertex[c]]++] = c;
  }

  // Faces whose normals differ by at most the crease angle are smoothed
  // together. Equal face normals are merged first, so the work per vertex
  // grows with the number of different directions around it. A vertex with
  // more than kMaxDirections of them (no real model has; a hostile fan of a
  // million triangles would) keeps its faces' own normals instead of costing
  // time that grows with the square of that number.
  constexpr std::size_t kMaxDirections = 512;
  // Face normals are unit or zero, so their dot products are at least -1; -2 lets every direction
  // pass when no crease angle is used.
  const float cosCrease = useCreaseAngle ? std::cos(creaseAngle) : -2.0f;
  std::vector<Vector3> normals;
  normals.reserve(vertexCount);
  std::vector<Vector3> directions;
  std::vector<std::uint32_t> weight;
  std::vector<std::pair<Vector3, std::uint32_t>> made;  // results of this vertex and their indices
  for (std::size_t v = 0; v < vertexCount; ++v) {
    directions.clear();
    weight.clear();
    made.clear();
    for (std::uint32_t i = start[v]; i < start[v + 1]; ++i) {
      const Vector3 n = faceNormals[cornerFace[around[i]]];
      // The search uses exact float equality, so only identical normals, such as those of coplanar
      // faces, merge and add weight.
      auto it = std::find(directions.begin(), directions.end(), n);
      if (it == directions.end()) {
        // Reaching kMaxDirections ends the count, and the check below turns smoothing off for this
        // vertex.
        if (directions.size() == kMaxDirections) break;
        directions.push_back(n);
        weight.push_back(1);
      } else {
        ++weight[it - directions.begin()];
      }
    }
    const bool smooth = directions.size() < kMaxDirections;
    for (std::uint32_t i = start[v]; i < start[v + 1]; ++i) {
      const std::uint32_t corner = around[i];
      const Vector3 own = faceNormals[cornerFace[corner]];
      Vector3 sum = own;
      // A degenerate face's zero normal is kept as is instead of being smoothed.
      if (smooth && own != Vector3{}) {
        sum = {};
        for (std::size_t d = 0; d < directions.size(); ++d)
          if (dot(own, directions[d]) >= cosCrease) sum += directions[d] * static_cast<float>(weight[d]);
      }
      const Vector3 n = smooth && own != Vector3{} ? normalized(sum) : own;
      // made only deduplicates within this vertex, so corners of different vertices never share a
      // normal; once it reaches kMaxDirections entries, the search stops and each further result
      // gets its own entry.
      const bool search = made.size() < kMaxDirections;
      auto it = search ? std::find_if(made.begin(), made.end(), [&](const auto& m) { return m.first == n; }) : made.end();
      if (it != made.end()) {
        m_cornerNormal[corner] = it->second;
        continue;
      }
      const auto index = static_cast<std::uint32_t>(normals.size());
      normals.push_back(n);
      if (search) made.emplace_back(n, index);
      m_cornerNormal[corner] = index;
    }
  }
  // Every corner was given an index above, since each one appears in exactly one vertex group.
  m_normals = std::move(normals);
  touch();
}

Box MeshBuilder::GetBox() const {
  if (m_vertices.empty()) return {};
  // Starting from the first vertex instead of zero gives a tight box for a mesh away from the
  // origin.
  Box box{m_vertices[0], m_vertices[0]};
  for (const Vector3& p : m_vertices) {
    box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
    box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
  }
  return box;
}

void MeshBuilder::ScaleMesh(float sx, float sy, float sz) {
  for (Vector3& p : m_vertices) p = {p.x * sx, p.y * sy, p.z * sz};
  touch();
}

}  // namespace zen::models
