#include "models/draw_batches.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace zen::models {
namespace {

using Corner = std::pair<std::uint32_t, std::uint32_t>;  // vertex, normal
using Faces = std::vector<std::vector<Corner>>;
using Triangle = std::array<std::uint32_t, 3>;

// `vertices` vertices along x and `normals` normals, with the faces given.
MeshBuilder meshOf(int vertices, int normals, const Faces& faces) {
  MeshBuilder b;
  for (int i = 0; i < vertices; ++i) b.AddVertex(static_cast<float>(i), 0, 0);
  for (int i = 0; i < normals; ++i) b.AddNormal(0, 0, i % 2 ? 1.f : -1.f);
  for (const auto& face : faces) {
    MeshBuilder::Face f = b.CreateFace();
    for (auto [v, n] : face) EXPECT_TRUE(f.AddVertexAndNormalIndexed(v, n));
  }
  return b;
}

Material coloured(float r, float g, float b) {
  Material m;
  m.faceColor[0] = r, m.faceColor[1] = g, m.faceColor[2] = b;
  return m;
}

// The triangles in the builder's vertex numbers, in drawing order.
std::vector<Triangle> trianglesOf(const DrawBatches& d) {
  std::vector<Triangle> out;
  for (std::size_t i = 0; i + 2 < d.indices.size(); i += 3)
    out.push_back({d.vertices.at(d.indices[i]).vertex, d.vertices.at(d.indices[i + 1]).vertex,
                   d.vertices.at(d.indices[i + 2]).vertex});
  return out;
}

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

TEST(DrawBatches, CornersOfOneVertexWithOneNormalAndColourShareADrawVertex) {
  // Two triangles over a shared edge (vertices 1 and 2), one normal.
  const MeshBuilder b = meshOf(4, 1, {{{0, 0}, {1, 0}, {2, 0}}, {{2, 0}, {1, 0}, {3, 0}}});
  const DrawBatches d = buildDrawBatches(b, {});
  EXPECT_EQ(d.vertices, (std::vector<DrawVertex>{{0, 0, kWhite}, {1, 0, kWhite}, {2, 0, kWhite}, {3, 0, kWhite}}));
  EXPECT_EQ(d.cornerVertex, (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));
  EXPECT_EQ(d.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));
  EXPECT_EQ(d.groups, (std::vector<DrawGroup>{{-1, 0, 6}}));
}

TEST(DrawBatches, CornersDifferingInNormalOrColourAreKeptApart) {
  // Vertex 0 is the first corner of both faces; what else the two corners
  // share decides whether they become one draw vertex.
  struct Case {
    const char* what;
    std::uint32_t secondNormal;
    std::vector<Material> materials;
    std::vector<std::uint32_t> faceMaterials;
    std::vector<VertexColor> vertexColors;
    std::size_t drawVerticesOfVertex0;
  };
  const Case cases[] = {
      {"same normal, same material", 0, {coloured(1, 0, 0)}, {0, 0}, {}, 1},
      {"another normal", 1, {}, {}, {}, 2},
      {"another material's colour", 0, {coloured(1, 0, 0), coloured(0, 0, 1)}, {0, 1}, {}, 2},
      {"another material of the same colour", 0, {coloured(1, 0, 0), coloured(1, 0, 0)}, {0, 1}, {}, 2},
      {"vertex colours outrank the materials", 0, {coloured(1, 0, 0), coloured(0, 0, 1)}, {0, 1}, std::vector<VertexColor>(5), 1},
      {"vertex colours, another normal", 1, {}, {}, std::vector<VertexColor>(5), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeshBuilder b = meshOf(5, 2, {{{0, 0}, {1, 0}, {2, 0}}, {{0, c.secondNormal}, {3, 0}, {4, 0}}});
    b.setMaterials(c.materials);
    ASSERT_TRUE(b.setFaceMaterials(c.faceMaterials));
    ASSERT_TRUE(b.setVertexColors(c.vertexColors));
    const DrawBatches d = buildDrawBatches(b, {});
    std::size_t ofVertex0 = 0;
    for (const DrawVertex& v : d.vertices) ofVertex0 += v.vertex == 0;
    EXPECT_EQ(ofVertex0, c.drawVerticesOfVertex0);
    EXPECT_EQ(d.vertices.size(), 4 + c.drawVerticesOfVertex0);  // vertices 1 to 4 once each
    // Each corner's draw vertex is made of that corner's vertex and normal.
    for (std::size_t corner = 0; corner < b.cornerVertices().size(); ++corner) {
      const DrawVertex& v = d.vertices.at(d.cornerVertex[corner]);
      EXPECT_EQ(v.vertex, b.cornerVertices()[corner]);
      EXPECT_EQ(v.normal, b.cornerNormals()[corner]);
    }
  }
}

TEST(DrawBatches, VerticesAtOnePlaceWithOtherTextureCoordinatesStayApart) {
  // A seam: vertices 0 and 3 lie together but carry different coordinates.
  MeshBuilder b;
  b.AddVertex(0, 0, 0);
  b.AddVertex(1, 0, 0);
  b.AddVertex(0, 1, 0);
  b.AddVertex(0, 0, 0);
  b.AddNormal(0, 0, -1);
  for (auto face : {std::array<std::uint32_t, 3>{0, 1, 2}, std::array<std::uint32_t, 3>{3, 2, 1}}) {
    MeshBuilder::Face f = b.CreateFace();
    for (std::uint32_t v : face) f.AddVertexAndNormalIndexed(v, 0);
  }
  ASSERT_TRUE(b.setTextureCoords({{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
  const DrawBatches d = buildDrawBatches(b, {});
  ASSERT_EQ(d.vertices.size(), 4u);
  EXPECT_NE(d.cornerVertex[0], d.cornerVertex[3]);
  EXPECT_EQ(d.vertices[d.cornerVertex[3]].vertex, 3u);  // whose texture coordinate it draws with
}

TEST(DrawBatches, ColoursComeFromVertexColoursElseTheFaceMaterialElseWhite) {
  MeshBuilder b = meshOf(3, 1, {{{0, 0}, {1, 0}, {2, 0}}});
  EXPECT_EQ(buildDrawBatches(b, {}).vertices[0].colour, kWhite) << "a game mesh, without materials";

  b.setMaterials({coloured(1, 0.5f, 0)});
  EXPECT_EQ(buildDrawBatches(b, {}).vertices[0].colour, 0xFF0080FFu) << "red in the lowest byte";

  ASSERT_TRUE(b.setVertexColors({{0, 0, 1, 0.5f}, {}, {NAN, -2, 7, 1}}));
  const DrawBatches d = buildDrawBatches(b, {});
  EXPECT_EQ(d.vertices[0].colour, 0x80FF0000u);
  EXPECT_EQ(d.vertices[1].colour, kWhite);
  EXPECT_EQ(d.vertices[2].colour, 0xFFFF00FFu) << "not a number counts as full, the rest is clamped";
}

TEST(DrawBatches, PolygonsAreFannedFromTheirFirstCornerInTheirOwnOrder) {
  struct Case {
    const char* what;
    std::vector<Corner> face;
    std::vector<Triangle> triangles;
  };
  const Case cases[] = {
      {"a triangle", {{2, 0}, {0, 0}, {1, 0}}, {{2, 0, 1}}},
      {"a quad", {{3, 0}, {1, 0}, {0, 0}, {2, 0}}, {{3, 1, 0}, {3, 0, 2}}},
      {"a pentagon", {{4, 0}, {0, 0}, {3, 0}, {1, 0}, {2, 0}}, {{4, 0, 3}, {4, 3, 1}, {4, 1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DrawBatches d = buildDrawBatches(meshOf(5, 1, {c.face}), {});
    EXPECT_EQ(trianglesOf(d), c.triangles);
    EXPECT_EQ(d.groups, (std::vector<DrawGroup>{{-1, 0, 3 * c.triangles.size()}}));
  }
}

TEST(DrawBatches, FacesAreGroupedByTextureUntexturedFirstKeepingTheirOrder) {
  // Five triangles; face f uses vertices 3f to 3f + 2.
  Faces faces;
  for (std::uint32_t f = 0; f < 5; ++f) faces.push_back({{3 * f, 0}, {3 * f + 1, 0}, {3 * f + 2, 0}});
  MeshBuilder b = meshOf(15, 1, faces);
  b.setMaterials(std::vector<Material>(4));
  ASSERT_TRUE(b.setFaceMaterials({2, 0, 1, 0, 3}));
  // Material 0 draws with texture 1, material 2 with texture 0, material 1
  // with none, and material 3 lies beyond the list: none either.
  const DrawBatches d = buildDrawBatches(b, {1, -1, 0});
  EXPECT_EQ(trianglesOf(d), (std::vector<Triangle>{{6, 7, 8}, {12, 13, 14}, {0, 1, 2}, {3, 4, 5}, {9, 10, 11}}));
  EXPECT_EQ(d.groups, (std::vector<DrawGroup>{{-1, 0, 6}, {0, 6, 3}, {1, 9, 6}}));

  // Without textures, everything is one untextured group in the faces' order.
  const DrawBatches plain = buildDrawBatches(b, {-1, -1, -1, -1});
  EXPECT_EQ(plain.groups, (std::vector<DrawGroup>{{-1, 0, 15}}));
  EXPECT_EQ(trianglesOf(plain).front(), (Triangle{0, 1, 2}));
}

TEST(DrawBatches, DegenerateInputDrawsNothingAndStillMapsEveryCorner) {
  const DrawBatches none = buildDrawBatches(MeshBuilder{}, {0});
  EXPECT_TRUE(none.vertices.empty());
  EXPECT_TRUE(none.cornerVertex.empty());
  EXPECT_TRUE(none.indices.empty());
  EXPECT_TRUE(none.groups.empty());

  // A point, a line and an empty face: no triangles, and a textured group
  // that would hold only them is left out.
  MeshBuilder b = meshOf(3, 1, {{{0, 0}}, {{1, 0}, {2, 0}}, {}, {{0, 0}, {1, 0}, {2, 0}}});
  b.setMaterials(std::vector<Material>(2));
  ASSERT_TRUE(b.setFaceMaterials({1, 1, 1, 0}));
  const DrawBatches d = buildDrawBatches(b, {-1, 0});
  // (The triangle's material differs from theirs: its corners are its own.)
  EXPECT_EQ(d.cornerVertex, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(d.indices, (std::vector<std::uint32_t>{3, 4, 5}));
  EXPECT_EQ(d.groups, (std::vector<DrawGroup>{{-1, 0, 3}}));
}

TEST(DrawBatches, FacesBeyondTheirMaterialsDrawWhiteAndUntextured) {
  // The materials dropped after the faces were given theirs: nothing is
  // read out of range. (A face added later gets material 0.)
  MeshBuilder b = meshOf(4, 1, {{{0, 0}, {1, 0}, {2, 0}}});
  b.setMaterials({coloured(1, 0, 0), coloured(0, 1, 0)});
  ASSERT_TRUE(b.setFaceMaterials({1}));
  b.setMaterials({});
  MeshBuilder::Face extra = b.CreateFace();
  for (std::uint32_t v : {3u, 2u, 1u}) extra.AddVertexAndNormalIndexed(v, 0);
  const DrawBatches d = buildDrawBatches(b, {-1, 0});
  for (const DrawVertex& v : d.vertices) EXPECT_EQ(v.colour, kWhite);
  EXPECT_EQ(d.groups, (std::vector<DrawGroup>{{-1, 0, 3}, {0, 3, 3}}));
}

}  // namespace
}  // namespace zen::models
