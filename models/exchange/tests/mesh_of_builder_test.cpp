// A builder as a game mesh, and the one reading path: what zenconv imports
// from a model file is what the viewer shows of it.

#include "models/exchange/mesh_of_builder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "mesh/mesh_loader.h"
#include "mesh/x_text_export.h"
#include "models/exchange/model_conversion.h"
#include "models/exchange/model_import.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::models {
namespace {

using testsupport::fixture;

// One face corner: an index into the builder's vertex list and one into its normal list, handed as
// a pair to AddVertexAndNormalIndexed.
struct Corner {
  std::uint32_t vertex, normal;
};

// Vertices and normals are added before any face, so every corner index refers to an entry that
// already exists. A corner the builder refuses fails the test through EXPECT_TRUE, but the builder
// is still returned.
MeshBuilder builderOf(const std::vector<Vector3>& vertices, const std::vector<Vector3>& normals,
                      const std::vector<std::vector<Corner>>& faces) {
  MeshBuilder b;
  for (const Vector3& v : vertices) b.AddVertex(v.x, v.y, v.z);
  for (const Vector3& n : normals) b.AddNormal(n.x, n.y, n.z);
  for (const auto& corners : faces) {
    MeshBuilder::Face face = b.CreateFace();
    for (const Corner& c : corners) EXPECT_TRUE(face.AddVertexAndNormalIndexed(c.vertex, c.normal));
  }
  return b;
}

using Triangles = std::vector<std::array<std::int16_t, 3>>;
// Reduces a mesh to the three vertex indices of each polygon, in order, so triangulation and
// winding can be compared as one value.
Triangles trianglesOf(const mesh::Mesh& m) {
  Triangles out;
  for (const mesh::Polygon& p : m.polygons) out.push_back(p.index);
  return out;
}

Vector3 positionOf(const mesh::Vertex& v) { return {v.x, v.y, v.z}; }
Vector3 normalOf(const mesh::Normal& n) { return {n.x, n.y, n.z}; }

// The quad 0-1-2-3 fans around its first corner into {0,1,2} and {0,2,3}. The two-corner face
// yields nothing. The triangle 3-2-1 keeps its corner order, and vertex 4 at (7,7,7) belongs to no
// face.
TEST(MeshOfBuilder, PolygonsFanAroundTheirFirstCornerAndVerticesKeepTheirNumbers) {
  const Vector3 n{0, 0, -1};
  const MeshBuilder b = builderOf({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {7, 7, 7}}, {n},
                                  {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{0, 0}, {1, 0}}, {{3, 0}, {2, 0}, {1, 0}}});
  const MeshOfBuilder made = meshOfBuilder(b, mesh::MeshKind::Amh);
  ASSERT_EQ(made.error, "");
  EXPECT_EQ(made.mesh.kind, mesh::MeshKind::Amh);
  // The two-corner face makes no triangle; the unused vertex is kept.
  EXPECT_EQ(trianglesOf(made.mesh), (Triangles{{0, 1, 2}, {0, 2, 3}, {3, 2, 1}}));
  ASSERT_EQ(made.mesh.vertices.size(), 5u);
  for (std::size_t v = 0; v < 5; ++v) {
    EXPECT_EQ(positionOf(made.mesh.vertices[v]), b.vertices()[v]) << v;
    EXPECT_EQ(made.mesh.vertices[v].extra, 0u);
  }
  // Vertices 0 to 3 take normal n from their corners. Vertex 4 is named by no corner, so its
  // normal stays all zeros.
  for (std::size_t v = 0; v < 4; ++v) EXPECT_EQ(normalOf(made.mesh.normals[v]), n) << v;
  EXPECT_EQ(normalOf(made.mesh.normals[4]), (Vector3{}));
  EXPECT_TRUE(made.mesh.textures.empty());
}

// Corners are (vertex, normal): the first face is 0/top, 1/top (normal 2), 2/top, and the second
// is 0/side, 3/side, 1/side. Vertices 0 and 1 are first met with top, so their side corners need
// copies 4 and 5, placed after the four originals. Vertex 3 is first met with side, so it is not
// copied, and {0,3,1} becomes {4,3,5}.
TEST(MeshOfBuilder, AVertexWhoseCornersCarryDifferentNormalsIsSplit) {
  // Two faces of a box meeting at the edge 0-1, each with its own normal;
  // normal 2 has the value of normal 0, so it splits nothing.
  const Vector3 top{0, 1, 0}, side{1, 0, 0};
  const MeshBuilder b = builderOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, -1, 1}}, {top, side, top},
                                  {{{0, 0}, {1, 2}, {2, 0}}, {{0, 1}, {3, 1}, {1, 1}}});
  const MeshOfBuilder made = meshOfBuilder(b, mesh::MeshKind::Msh);
  ASSERT_EQ(made.error, "");
  // Vertices 0 and 1 keep their first normal; their copies follow all vertices.
  EXPECT_EQ(trianglesOf(made.mesh), (Triangles{{0, 1, 2}, {4, 3, 5}}));
  ASSERT_EQ(made.mesh.vertices.size(), 6u);
  EXPECT_EQ(positionOf(made.mesh.vertices[4]), b.vertices()[0]);
  EXPECT_EQ(positionOf(made.mesh.vertices[5]), b.vertices()[1]);
  // Every corner keeps its position and its normal.
  for (std::size_t f = 0; f < b.GetFaceCount(); ++f)
    for (int k = 0; k < 3; ++k) {
      // faceStart[f] is the first of face f's corners in the builder's flat corner arrays. Each
      // face here has three corners, so k is added directly.
      const std::size_t c = b.faceStart()[f] + k;
      const std::int16_t v = made.mesh.polygons[f].index[k];
      EXPECT_EQ(positionOf(made.mesh.vertices[v]), b.vertices()[b.cornerVertices()[c]]) << f << " " << k;
      EXPECT_EQ(normalOf(made.mesh.normals[v]), b.normals()[b.cornerNormals()[c]]) << f << " " << k;
    }
}

// Normal 0 is zero and normal 1 is (0,1,0). Vertex 2 keeps (0,1,0) from its corner. Vertex 3 lies
// only in face 1 and gets that face's (-h,0,-h). Vertices 0 and 1 lie in both faces, and face 0
// turns to (h,0,-h), so their summed normal (0,0,-2h) normalises to (0,0,-1).
TEST(MeshOfBuilder, VerticesWithoutANormalGetTheSmoothNormalOfTheirFaces) {
  // A roof over the ridge 0-1; the file gives vertex 2 a normal of its own,
  // the others none (zero).
  const MeshBuilder b = builderOf({{0, 0, 0}, {0, 1, 0}, {1, 0, 1}, {-1, 0, 1}}, {{0, 0, 0}, {0, 1, 0}},
                                  {{{0, 0}, {1, 0}, {2, 1}}, {{0, 0}, {3, 0}, {1, 0}}});
  const MeshOfBuilder made = meshOfBuilder(b, mesh::MeshKind::Msh);
  ASSERT_EQ(made.error, "");
  // h is the component of a unit vector at 45 degrees between two axes: 0.5 + 0.5 = 1.
  const float h = std::sqrt(0.5f);
  const std::vector<Vector3> expected{{0, 0, -1}, {0, 0, -1}, {0, 1, 0}, {-h, 0, -h}};
  ASSERT_EQ(made.mesh.normals.size(), expected.size());
  for (std::size_t v = 0; v < expected.size(); ++v) {
    const Vector3 n = normalOf(made.mesh.normals[v]);
    EXPECT_NEAR(n.x, expected[v].x, 1e-6f) << v;
    EXPECT_NEAR(n.y, expected[v].y, 1e-6f) << v;
    EXPECT_NEAR(n.z, expected[v].z, 1e-6f) << v;
  }
  // The side the builder's faces turn their front to.
  EXPECT_EQ(faceNormal(b, 1), (Vector3{-h, 0, -h}));
}

// The message puts the limit at 32768 indexable vertices, and indices are stored as int16_t. In
// the splitting case, 32767 vertices plus copies of 0, 1 and 2 for their second normal pass the
// limit at the second copy. "At least" marks that the count is reported when the limit is first
// exceeded, not after all splits.
TEST(MeshOfBuilder, ModelsAGameMeshCannotHoldAreRefusedWithAMessage) {
  const auto many = [](std::size_t count) { return std::vector<Vector3>(count, Vector3{1, 2, 3}); };
  // The highest vertex index a game mesh can hold, 32767.
  const auto top = static_cast<std::uint32_t>(mesh::kMaxVertices - 1);
  const struct {
    const char* what;
    MeshBuilder builder;
    std::string error;
  } cases[] = {
      {"as many vertices as a mesh indexes", builderOf(many(mesh::kMaxVertices), {{0, 0, 1}}, {{{top - 2, 0}, {top - 1, 0}, {top, 0}}}), ""},
      {"one vertex more", builderOf(many(mesh::kMaxVertices + 1), {{0, 0, 1}}, {{{0, 0}, {1, 0}, {2, 0}}}),
       "the model has at least 32769 vertices; a game mesh can index at most 32768"},
      {"one more by splitting",
       builderOf(many(mesh::kMaxVertices - 1), {{0, 0, 1}, {0, 1, 0}}, {{{0, 0}, {1, 0}, {2, 0}}, {{0, 1}, {1, 1}, {2, 1}}}),
       "the model has at least 32769 vertices; a game mesh can index at most 32768"},
      {"no faces", builderOf(many(3), {}, {}), "the model has no triangles"},
      {"a line only", builderOf(many(3), {{0, 0, 1}}, {{{0, 0}, {1, 0}}}), "the model has no triangles"},
  };
  for (const auto& c : cases) {
    const MeshOfBuilder made = meshOfBuilder(c.builder, mesh::MeshKind::Msh);
    EXPECT_EQ(made.error, c.error) << c.what;
    if (c.error.empty()) {
      // Only the accepted case has a mesh to check. Its one triangle sits on the three highest
      // indices, top-2 to top.
      EXPECT_EQ(trianglesOf(made.mesh), (Triangles{{32765, 32766, 32767}})) << c.what;
    }
  }
}

// A record is made unless the material has no texture and an empty name, "default" or
// "DefaultMaterial". The name goes to field a and the texture to b, while c stays empty. Valid
// UTF-8 is turned into Latin-1 bytes, and bytes that are not valid UTF-8 pass through unchanged.
TEST(MeshOfBuilder, MaterialsBecomeTextureRecords) {
  const struct {
    std::string name, texture;
    bool record;
    std::string a, b;
  } cases[] = {
      {"", "", false, "", ""},
      {"default", "", false, "", ""},
      {"DefaultMaterial", "", false, "", ""},
      {"default", "skin.btm", true, "default", "skin.btm"},
      {"Stone", "", true, "Stone", ""},
      {"", "rock.png", true, "", "rock.png"},
      {"St\xC3\xA9in", "b\xC3\xA4r.png", true, "St\xE9in", "b\xE4r.png"},  // UTF-8 to Latin-1
      {"St\xE9in", "\xFF.png", true, "St\xE9in", "\xFF.png"},              // bytes already
  };
  for (const auto& c : cases) {
    MeshBuilder b = builderOf({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, -1}}, {{{0, 0}, {1, 0}, {2, 0}}});
    Material m;
    m.name = c.name;
    m.textureFile = c.texture;
    // The default Material{} comes first, and one record at most is expected, so that first entry
    // never produces one itself.
    b.setMaterials({Material{}, m});
    const MeshOfBuilder made = meshOfBuilder(b, mesh::MeshKind::Msh);
    ASSERT_EQ(made.error, "");
    ASSERT_EQ(made.mesh.textures.size(), c.record ? 1u : 0u) << c.name << " " << c.texture;
    if (!c.record) continue;
    EXPECT_EQ(made.mesh.textures[0].a, c.a);
    EXPECT_EQ(made.mesh.textures[0].b, c.b);
    EXPECT_EQ(made.mesh.textures[0].c, "");
  }
}

// Runs the whole conversion to a .msh file, then parses the first output file with the game mesh
// loader, reading headers before the body. On failure the test has already been marked failed, and
// an empty mesh is returned.
mesh::Mesh imported(const std::filesystem::path& path) {
  const core::Conversion c = modelToMesh(path, mesh::MeshKind::Msh);
  EXPECT_TRUE(c.ok) << path << ": " << c.error;
  if (!c.ok) return {};
  const mesh::MeshBody body = mesh::loadMeshBody(c.files.at(0).bytes, mesh::readMeshHeaders(c.files.at(0).bytes));
  EXPECT_TRUE(body.loaded) << body.failure;
  return body.mesh;
}

// importModel's builder is what the viewer draws. The converted mesh must match it position for
// position and triangle for triangle.
TEST(OneReadingPath, AnXFileGivesZenconvTheGeometryTheViewerShows) {
  for (const char* file : {"x/test_cube_text.x", "x/test_cube_binary.x", "x/test_cube_compressed.x", "x/test.x",
                           "x/kwxport_test_cubewithvcolors.x", "x/fromtruespace_bin32.x"}) {
    SCOPED_TRACE(file);
    MeshBuilder shown;
    std::string error;
    ASSERT_TRUE(importModel(fixture(file), shown, &error)) << error;
    const mesh::Mesh m = imported(fixture(file));
    // The mesh may hold more vertices, because split copies follow the builder's own vertices,
    // which keep their numbers.
    ASSERT_GE(m.vertices.size(), shown.GetVertexCount());
    for (std::size_t v = 0; v < shown.GetVertexCount(); ++v) ASSERT_EQ(positionOf(m.vertices[v]), shown.vertices()[v]) << v;
    // Triangle by triangle, corner by corner, the faces the viewer draws.
    std::size_t t = 0;
    for (std::size_t f = 0; f < shown.GetFaceCount(); ++f) {
      const std::uint32_t begin = shown.faceStart()[f];
      // A face of n corners gives n-2 triangles (begin, begin+k, begin+k+1), the same fan
      // meshOfBuilder makes. t counts triangles across all faces in order, so faces must not be
      // reordered.
      for (std::uint32_t k = 1; k + 1 < shown.cornerCount(f); ++k, ++t) {
        ASSERT_LT(t, m.polygons.size());
        const std::uint32_t corners[3] = {begin, begin + k, begin + k + 1};
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(positionOf(m.vertices[m.polygons[t].index[c]]), shown.vertices()[shown.cornerVertices()[corners[c]]])
              << "face " << f << " corner " << c;
      }
    }
    // Every polygon of the mesh must have been matched, with none left over.
    EXPECT_EQ(t, m.polygons.size());
  }
}

TEST(OneReadingPath, AGameMeshExportedAsXComesBackWithItsVerticesAndTriangles) {
  testsupport::TempDir dir;
  // cube.x is the explorer's export of cube.msh; wuson is exported here.
  const auto wuson = testsupport::readFile(fixture("game/wuson.msh"));
  const mesh::MeshBody original = mesh::loadMeshBody(wuson, mesh::readMeshHeaders(wuson));
  ASSERT_TRUE(original.loaded);
  // saveXText reports success with an empty message.
  ASSERT_EQ(mesh::saveXText(original.mesh, dir / "wuson.x"), "");
  for (const auto& [game, x] : {std::pair{fixture("game/cube.msh"), fixture("game/cube.x")},
                                std::pair{fixture("game/wuson.msh"), dir / "wuson.x"}}) {
    SCOPED_TRACE(x.string());
    const auto bytes = testsupport::readFile(game);
    const mesh::Mesh a = mesh::loadMeshBody(bytes, mesh::readMeshHeaders(bytes)).mesh;
    const mesh::Mesh b = imported(x);
    ASSERT_EQ(b.vertices.size(), a.vertices.size());
    for (std::size_t v = 0; v < a.vertices.size(); ++v) ASSERT_EQ(positionOf(b.vertices[v]), positionOf(a.vertices[v])) << v;
    EXPECT_EQ(trianglesOf(b), trianglesOf(a));
    // The export writes no normals: the ones made lean the way the game's
    // own do (out of the front side of the faces), nearly everywhere.
    ASSERT_EQ(b.normals.size(), a.normals.size());
    std::size_t agree = 0;
    for (std::size_t v = 0; v < a.normals.size(); ++v)
      agree += a.normals[v].x * b.normals[v].x + a.normals[v].y * b.normals[v].y + a.normals[v].z * b.normals[v].z > 0;
    // At least 95 percent of the vertices must agree. Integer division rounds the threshold down,
    // so 99 normals need 94.
    EXPECT_GE(agree, a.normals.size() * 95 / 100);
  }
}

}  // namespace
}  // namespace zen::models
