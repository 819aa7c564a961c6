/*
 * Tests readXModel on small text `.x` files written inline. It checks that vertices, face lists,
 * vertex colours, texture coordinates and materials land in a MeshBuilder, that frame matrices are
 * applied to the meshes inside them, and that binary and compressed files made by writeXFile read
 * back like the text. It also checks that damaged files fail with a fixed message while the
 * builder keeps what it held before. The last test passes a byte budget and expects counts larger
 * than the file could hold to be refused with a message quoting both numbers.
 */
#include "models/x/x_reader.h"

#include <gtest/gtest.h>

#include "models/exchange/model_import.h"
#include "models/x/x_file.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::models {
namespace {

using testsupport::fixture;
using testsupport::TempDir;

// Copies the characters into the byte buffer readXModel takes; no terminating zero is added.
std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Three vertices on one point and one face over them.
const std::string kPointX = R"(xof 0302txt 0032
Mesh point {
 3;
 1.0;2.0;3.0;,
 1.0;2.0;3.0;,
 1.0;2.0;3.0;;
 1;
 3;0,1,2;;
}
)";

// `depth` objects, each inside the one before, all closed.
std::string nested(int depth) {
  // Builds depth openings, then depth closings, so depth 2 gives "F{F{}}". Every object is closed,
  // so when nested(100) is refused it is for its depth alone.
  std::string s;
  for (int i = 0; i < depth; ++i) s += "F{";
  return s + std::string(depth, '}');
}

// For text that must read cleanly: a failure is recorded with the reader's message, but the
// builder is still returned so the test's own checks run.
MeshBuilder read(const std::string& text) {
  MeshBuilder b;
  std::string error;
  EXPECT_TRUE(readXModel(bytes(text), b, &error)) << error;
  return b;
}

TEST(XReader, KeepsTheFilesVerticesColoursAndMaterials) {
  const MeshBuilder b = read(R"(xof 0303txt 0032
template Material { <3d82ab4d-62da-11cf-ab39-0020af71e433> ColorRGBA faceColor; [...] }
// a named material, referred to below
Material Red { 1.0;0.0;0.0;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
Mesh quad {
 4;
 0;0;0;, 0;1;0;, 1;1;0;, 1;0;0;;
 2;
 4;0,1,2,3;,
 3;0,2,3;;
 MeshVertexColors { 2; 0;0.0;1.0;0.0;1.0;;, 3;0.0;0.0;1.0;1.0;;; }
 MeshTextureCoords { 4; 0;0;, 0;1;, 1;1;, 1;0;; }
 MeshMaterialList {
  2; 2; 1, 0;;
  { Red }
  Material { 0.5;0.5;0.5;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFileName { "wood.png"; } }
 }
}
)");
  EXPECT_EQ(b.vertices(), (std::vector<Vector3>{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}));
  // faceStart holds each face's first corner plus one end entry: the quad takes corners 0..3 and
  // the triangle 4..6, giving 0, 4, 7.
  EXPECT_EQ(b.faceStart(), (std::vector<std::uint32_t>{0, 4, 7}));
  EXPECT_EQ(b.cornerVertices(), (std::vector<std::uint32_t>{0, 1, 2, 3, 0, 2, 3}));
  // Colours are listed for vertices 0 and 3 only, yet the result has one entry per vertex of the
  // mesh.
  ASSERT_EQ(b.vertexColors().size(), 4u);
  EXPECT_EQ(b.vertexColors()[0], (VertexColor{0, 1, 0, 1}));
  EXPECT_EQ(b.vertexColors()[1], VertexColor{});  // not in the list: white
  EXPECT_EQ(b.vertexColors()[3], (VertexColor{0, 0, 1, 1}));
  // Texture coordinates keep the file's order, so the second pair 0;1 is entry 1.
  EXPECT_EQ(b.textureCoords()[1], (TextureCoord{0, 1}));
  // Objects first, then references, in the list's order: the grey textured
  // one is material 0 of the list, Red material 1.
  ASSERT_EQ(b.materials().size(), 2u);
  EXPECT_EQ(b.materials()[0].faceColor[0], 0.5f);
  EXPECT_EQ(b.materials()[0].textureFile, "wood.png");
  EXPECT_EQ(b.materials()[1].power, 5.0f);
  // Named as their objects are; the one without a name has none.
  EXPECT_EQ(b.materials()[0].name, "");
  EXPECT_EQ(b.materials()[1].name, "Red");
  // The face indices 1, 0 are kept as the file writes them, and index the materials in the order
  // checked above.
  EXPECT_EQ(b.faceMaterials(), (std::vector<std::uint32_t>{1, 0}));
}

TEST(XReader, FacesBeyondTheMaterialListTakeItsLastEntry) {
  const MeshBuilder b = read(R"(xof 0303txt 0032
Mesh {
 3; 0;0;0;, 0;1;0;, 1;0;0;;
 3; 3;0,1,2;, 3;0,2,1;, 3;1,2,0;;
 MeshMaterialList {
  1; 1; 0;;
  Material { 0.5;0.5;0.5;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
 }
}
)");
  EXPECT_EQ(b.materials().size(), 1u) << "no white material for the faces the list leaves out";
  // The list gives an index for one face of three; the other two faces take that last entry, 0,
  // rather than a material of their own.
  EXPECT_EQ(b.faceMaterials(), (std::vector<std::uint32_t>{0, 0, 0}));
}

TEST(XReader, FramesPlaceTheirMeshesAndAMirrorKeepsTheFrontFaces) {
  const MeshBuilder b = read(R"(xof 0303txt 0032
Frame outer {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
 Frame inner {
  FrameTransformMatrix { -1,0,0,0, 0,1,0,0, 0,0,1,0, 0,5,0,1;; }
  Mesh { 3; 1;0;0;, 0;1;0;, 0;0;1;; 1; 3;0,1,2;; }
 }
}
)");
  // Inner, then outer: x mirrored, then moved.
  EXPECT_EQ(b.vertices(), (std::vector<Vector3>{{9, 5, 0}, {10, 6, 0}, {10, 5, 1}}));
  // Vertex (1,0,0) becomes (-1,0,0) by the mirror, (-1,5,0) by inner's move and (9,5,0) by
  // outer's. The mirror turns the face over, so its corners come back reversed as 2, 1, 0.
  EXPECT_EQ(b.cornerVertices(), (std::vector<std::uint32_t>{2, 1, 0}));
}

TEST(XReader, BinaryFormsReadAsTheTextForm) {
  MeshBuilder text = read(kPointX);
  for (XFormat form : {XFormat::Binary, XFormat::Compressed}) {
    MeshBuilder back;
    std::string error;
    // Each non-text form is written with everything saved and read back; only positions and
    // corners are compared with the text read.
    ASSERT_TRUE(readXModel(writeXFile(text, form, save_what::kAll), back, &error)) << error;
    EXPECT_EQ(back.vertices(), text.vertices());
    EXPECT_EQ(back.cornerVertices(), text.cornerVertices());
  }
}

TEST(XReader, DamagedFilesGiveAnErrorAndLeaveTheBuilder) {
  // Each case pairs a file with the exact message expected; 1e999 is beyond a double's range, and
  // the nested case is fully closed yet still refused.
  const struct {
    std::string file, error;
  } cases[] = {
      {"xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }", "a mesh's face list does not fit its vertices"},
      {"xof 0302txt 0032\nMesh { 1000000; 0;0;0;; }", "a mesh's vertex list does not fit its count"},
      {"xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;", "an object is not closed, or nests too deep"},
      {"xof 0302txt 0032\nMesh { \"open string }", "a string is not closed"},
      {"xof 0302txt 0032\nMesh { 1e999; }", "a number cannot be read"},
      {"xof 0302txt 0032\n3;", "a value stands outside any object"},
      {"xof 0302txt 0032\nHeader { 1; 0; 1; }", "the file holds no faces"},
      {"xof 0302txt 0032\n" + nested(100), "an object is not closed, or nests too deep"},
      // Binary: a float list that claims more than the file holds.
      {std::string("xof 0302bin 0032") + std::string("\x01\x00\x04\x00\x00\x00Mesh\x0a\x00\x07\x00\xff\xff\xff\x0f", 18),
       "a list is longer than the file"},
      {std::string("xof 0302bin 0032") + std::string("\x63\x00", 2), "unknown binary token 99"},
  };
  for (const auto& c : cases) {
    MeshBuilder b;
    // One vertex is put in first, so that a failed read can be seen to leave the builder exactly
    // as it was.
    b.AddVertex(7, 7, 7);
    std::string error;
    EXPECT_FALSE(readXModel(bytes(c.file), b, &error)) << c.file;
    EXPECT_EQ(error, c.error) << c.file;
    EXPECT_EQ(b.GetVertexCount(), 1u);
  }
}

// With a budget, a mesh's counts are refused when read, before the numbers
// they claim are looked for: each body below holds far less than it claims.
TEST(XReader, CountsOverTheBudgetAreRefusedAsTheyAreRead) {
  const struct {
    std::string body, error;
  } cases[] = {
      {"Mesh { 5000; 0;0;0;; }", "the model is damaged: it claims 5000 vertices, more than its 100 bytes can hold"},
      {"Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 5000; 3;0,1,2;; }",
       "the model is damaged: it claims 5000 faces, more than its 100 bytes can hold"},
      {"Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 9000000; 0;0;1;; } }",
       "the model is damaged: it claims 9000000 normals, more than its 100 bytes can hold"},
  };
  for (const auto& c : cases) {
    MeshBuilder b;
    std::string error;
    // The fourth argument is a budget of 100 bytes, which each expected message quotes next to the
    // claimed count.
    EXPECT_FALSE(readXModel(bytes("xof 0302txt 0032\n" + c.body), b, &error, 100)) << c.body;
    EXPECT_EQ(error, c.error) << c.body;
  }
  MeshBuilder b;
  std::string error;
  // With a budget of 0, the valid one-face point mesh still reads.
  EXPECT_TRUE(readXModel(bytes(kPointX), b, &error, 0)) << error;
  EXPECT_EQ(b.GetFaceCount(), 1u);
}

}  // namespace
}  // namespace zen::models
