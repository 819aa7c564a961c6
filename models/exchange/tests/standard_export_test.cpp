/*
 * Saves a builder as binary glTF and as OBJ, imports each file again, and checks that the
 * triangles come back with the same winding. The builders are a text X cube with two materials,
 * read by readXModel, and the game's cube.msh, loaded through CMeshFile. Vertex numbering may
 * change on the way, so triangleCorners compares triangles by their corner positions, independent
 * of face order and starting corner. The cube also checks that materials, texture names and
 * texture coordinates survive, and a vertex-coloured X file checks that colours survive glTF.
 */
#include "models/exchange/standard_export.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "models/exchange/model_import.h"
#include "models/mesh_file.h"
#include "models/x/x_reader.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::models {
namespace {

using testsupport::fixture;
using testsupport::TempDir;

// A cube of six four-corner faces, the front one red, the others grey with
// a texture name.
constexpr const char* kTwoMaterialCube = R"(xof 0302txt 0032
Mesh cube {
 8;
 -1;-1;-1;, -1;1;-1;, 1;1;-1;, 1;-1;-1;, -1;-1;1;, -1;1;1;, 1;1;1;, 1;-1;1;;
 6;
 4;0,1,2,3;, 4;4,5,1,0;, 4;3,2,6,7;, 4;1,5,6,2;, 4;4,0,3,7;, 4;7,6,5,4;;
 MeshTextureCoords { 8; 0;0;, 0;1;, 1;1;, 1;0;, 0;0;, 0;1;, 1;1;, 1;0;; }
 MeshMaterialList { 2; 6; 0,1,1,1,1,1;;
  Material { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
  Material { 0.5;0.5;0.5;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "stone.png"; } }
 }
}
)";

// The corners of each face, as positions (for comparing models whose
// vertices are numbered differently), sorted.
std::vector<std::vector<float>> triangleCorners(const MeshBuilder& b) {
  // Each fan triangle becomes nine floats, three per corner, in corner order.
  std::vector<std::vector<float>> out;
  for (std::size_t f = 0; f < b.GetFaceCount(); ++f) {
    const std::uint32_t begin = b.faceStart()[f], end = b.faceStart()[f + 1];
    for (std::uint32_t i = begin + 1; i + 1 < end; ++i) {
      std::vector<float> t;
      for (std::uint32_t c : {begin, i, i + 1}) {
        const Vector3 p = b.vertices()[b.cornerVertices()[c]];
        t.insert(t.end(), {p.x, p.y, p.z});
      }
      // The same triangle whichever corner it starts from.
      std::vector<float> best = t;
      // Rotating by three floats moves the next corner to the front. The smallest of the three
      // rotations gives one start for every rotation, while a triangle with reversed winding still
      // compares unequal.
      for (int r = 1; r < 3; ++r) {
        std::rotate(t.begin(), t.begin() + 3, t.end());
        best = std::min(best, t);
      }
      out.push_back(best);
    }
  }
  // Sorting makes the result independent of the order of faces.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(StandardExport, GltfAndObjReadBackAsTheModelWas) {
  TempDir dir;
  MeshBuilder cube, mesh;
  std::string error;
  const std::string text = kTwoMaterialCube;
  ASSERT_TRUE(readXModel(std::vector<std::uint8_t>(text.begin(), text.end()), cube, &error)) << error;
  CMeshFile loader;
  ASSERT_TRUE(loader.Initialize(fixture("game/cube.msh").string()));
  loader.LoadWith(mesh);
  for (const MeshBuilder* model : {&cube, &mesh}) {
    for (const auto& [format, name] : {std::pair{StandardFormat::GltfBinary, "model.glb"}, {StandardFormat::WavefrontObj, "model.obj"}}) {
      ASSERT_TRUE(saveStandardModel(*model, dir / name, format, &error)) << error;
      MeshBuilder back;
      ASSERT_TRUE(importModelHere(dir / name, back, &error)) << name << ": " << error;
      // The same triangles, front faces still front (the corners' turn kept).
      EXPECT_EQ(triangleCorners(back), triangleCorners(*model)) << name;
      if (model == &cube) {
        // Each face keeps its material's colour and texture name.
        ASSERT_EQ(back.faceMaterials().size(), back.GetFaceCount());
        std::size_t red = 0;
        // The component at index 1 is zero only in the red material (1,0,0), not in the grey
        // (0.5,0.5,0.5). The red front quad is expected back as two faces.
        for (std::uint32_t m : back.faceMaterials()) red += back.materials()[m].faceColor[1] == 0;
        EXPECT_EQ(red, 2u) << name;
        EXPECT_TRUE(std::any_of(back.materials().begin(), back.materials().end(),
                                [](const Material& m) { return m.textureFile == "stone.png"; }))
            << name;
        ASSERT_EQ(back.textureCoords().size(), back.GetVertexCount());
      }
    }
    // The OBJ export writes a material library beside model.obj, and it must exist after each
    // model.
    EXPECT_TRUE(std::filesystem::exists(dir / "model.mtl"));
  }
  // Vertex colours reach glTF and come back.
  MeshBuilder coloured, back;
  ASSERT_TRUE(importModelHere(fixture("x/kwxport_test_cubewithvcolors.x"), coloured, &error)) << error;
  ASSERT_TRUE(saveStandardModel(coloured, dir / "coloured.glb", StandardFormat::GltfBinary, &error)) << error;
  ASSERT_TRUE(importModelHere(dir / "coloured.glb", back, &error)) << error;
  ASSERT_EQ(back.vertexColors().size(), back.GetVertexCount());
  // The file's pure red vertex colour must reach at least one vertex after the glTF round trip.
  const auto red = [](const VertexColor& c) { return c.r == 1 && c.g == 0 && c.b == 0; };
  EXPECT_TRUE(std::any_of(back.vertexColors().begin(), back.vertexColors().end(), red));
}

}  // namespace
}  // namespace zen::models
