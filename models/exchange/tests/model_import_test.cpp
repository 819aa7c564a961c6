#include "models/exchange/model_import.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "models/exchange/builder_message.h"
#include "models/x/x_file.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::models {
namespace {

using testsupport::fixture;
using testsupport::TempDir;

TEST(ModelImport, EveryFixtureLoadsWithTheCountsOfTheIndependentReader) {
  // Vertex and face counts as the files state them, which the independent
  // reader (Assimp, after joining identical vertices) agrees with.
  const struct {
    const char* file;
    std::size_t vertices, faces;
  } cases[] = {
      {"x/test_cube_text.x", 24, 12},   {"x/test_cube_binary.x", 24, 12},
      {"x/test_cube_compressed.x", 24, 12}, {"x/test.x", 24, 12},
      {"x/kwxport_test_cubewithvcolors.x", 24, 12},
      // The file's own 4132 vertices (Assimp's join, within a small distance, makes 4130).
      {"x/fromtruespace_bin32.x", 4132, 6656},
  };
  for (const auto& c : cases) {
    MeshBuilder b;
    std::string error;
    ASSERT_TRUE(importModel(fixture(c.file), b, &error)) << c.file << ": " << error;
    EXPECT_EQ(b.GetVertexCount(), c.vertices) << c.file;
    EXPECT_EQ(b.GetFaceCount(), c.faces) << c.file;
    EXPECT_EQ(b.normalCount(), b.GetVertexCount()) << c.file;
  }
}

TEST(ModelImport, KeepsTheFilesLeftHandedCoordinatesAndWinding) {
  MeshBuilder b;
  std::string error;
  ASSERT_TRUE(importModel(fixture("x/test_cube_text.x"), b, &error)) << error;
  // The first face of the file is 3;0,2,1 over (-1,-1,1), (-1,-1,-1),
  // (1,-1,-1), with normals along -y. The root frame swaps y and z, a
  // mirror: the corners move to (-1,1,-1), (-1,-1,-1), (1,-1,-1) and run in
  // reverse, so that the face still turns its front the way its (mirrored)
  // normals point, -z.
  ASSERT_EQ(b.cornerCount(0), 3u);
  const auto corner = [&](int k) { return b.vertices()[b.cornerVertices()[k]]; };
  EXPECT_EQ(corner(0), (Vector3{1, -1, -1}));
  EXPECT_EQ(corner(1), (Vector3{-1, -1, -1}));
  EXPECT_EQ(corner(2), (Vector3{-1, 1, -1}));
  EXPECT_EQ(faceNormal(b, 0), (Vector3{0, 0, -1}));
  EXPECT_EQ(b.normals()[b.cornerNormals()[0]], (Vector3{0, 0, -1}));
  // Texture coordinates as written in the file (test.x: 0.047652;-0.358017).
  MeshBuilder t;
  ASSERT_TRUE(importModel(fixture("x/test.x"), t, &error)) << error;
  ASSERT_EQ(t.textureCoords().size(), t.GetVertexCount());
  bool found = false;
  for (const TextureCoord& uv : t.textureCoords()) found |= std::abs(uv.u - 0.047652f) < 1e-6 && std::abs(uv.v + 0.358017f) < 1e-6;
  EXPECT_TRUE(found);
  ASSERT_EQ(t.materials().size(), 1u);
  EXPECT_NE(t.materials()[0].textureFile.find("test.png"), std::string::npos);
}

// A text .x file with one triangle inside frames with the given matrices
// (outermost first, 16 numbers each, row vectors).
std::string framedTriangle(const std::vector<std::string>& matrices) {
  std::string s = "xof 0302txt 0032\n";
  for (const std::string& m : matrices) s += "Frame {\n FrameTransformMatrix {\n  " + m + ";;\n }\n";
  s += "Mesh {\n 3;\n 0;0;0;,\n 0;1;0;,\n 1;0;0;;\n 1;\n 3;0,1,2;;\n}\n";
  for (std::size_t i = 0; i < matrices.size(); ++i) s += "}\n";
  return s;
}

TEST(ModelImport, FrameMatricesApplyDownTheHierarchy) {
  TempDir dir;
  // (With decimal points: Assimp reads "1,0" as the number 1.0.)
  const std::string moveX = "1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,10.0,0.0,0.0,1.0";
  const std::string scale2 = "2.0,0.0,0.0,0.0,0.0,2.0,0.0,0.0,0.0,0.0,2.0,0.0,0.0,0.0,0.0,1.0";
  const std::string mirrorX = "-1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0";
  const auto load = [&](const std::vector<std::string>& matrices) {
    testsupport::writeText(dir / "t.x", framedTriangle(matrices));
    MeshBuilder b;
    std::string error;
    EXPECT_TRUE(importModel(dir / "t.x", b, &error)) << error;
    std::vector<Vector3> corners;
    for (std::uint32_t v : b.cornerVertices()) corners.push_back(b.vertices()[v]);
    return corners;
  };
  // Inner frame first: scale, then move.
  EXPECT_EQ(load({moveX, scale2}), (std::vector<Vector3>{{10, 0, 0}, {10, 2, 0}, {12, 0, 0}}));
  EXPECT_EQ(load({scale2, moveX}), (std::vector<Vector3>{{20, 0, 0}, {20, 2, 0}, {22, 0, 0}}));
  // A mirror reverses the corners, so the face keeps its front side.
  EXPECT_EQ(load({mirrorX}), (std::vector<Vector3>{{-1, 0, 0}, {0, 1, 0}, {0, 0, 0}}));
}

TEST(ModelImport, OtherFormatsComeInTheSameConvention) {
  TempDir dir;
  // An OBJ quad in the plane z = 1 (right-handed): kept as one polygon of
  // four corners, z mirrored into the left-handed scene.
  testsupport::writeText(dir / "quad.obj", "v 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\nf 1 2 3 4\n");
  MeshBuilder b;
  std::string error;
  ASSERT_TRUE(importModel(dir / "quad.obj", b, &error)) << error;
  EXPECT_EQ(b.GetVertexCount(), 4u);
  ASSERT_EQ(b.GetFaceCount(), 1u);
  EXPECT_EQ(b.cornerCount(0), 4u);
  EXPECT_EQ(b.GetBox().min.z, -1.0f);
  // Seen from the side it faced (+z in the file, -z here), it runs clockwise.
  EXPECT_LT(faceNormal(b, 0).z, 0);
}

TEST(ModelImport, BrokenFilesGiveAnErrorAndLeaveTheBuilderAsItWas) {
  TempDir dir;
  const auto compressed = testsupport::readFile(fixture("x/test_cube_compressed.x"));
  auto cut = compressed;
  cut.resize(cut.size() / 2);
  auto badBlock = compressed;
  badBlock[24] ^= 0x55;
  testsupport::writeFile(dir / "cut.x", cut);
  testsupport::writeFile(dir / "badblock.x", badBlock);
  testsupport::writeText(dir / "empty.x", "");
  testsupport::writeText(dir / "garbage.x", std::string(5000, '\x7f'));
  testsupport::writeText(dir / "unclosed.x", "xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;1;1;, 2;2;2;; 1; 3;0,1,5;;");
  testsupport::writeText(dir / "noface.x", "xof 0302txt 0032\nMesh {\n 1;\n 0;0;0;;\n 0;;\n}\n");
  MeshBuilder b;
  b.AddVertex(1, 2, 3);
  for (const char* name : {"cut.x", "badblock.x", "empty.x", "garbage.x", "unclosed.x", "noface.x", "missing.x"}) {
    std::string error;
    EXPECT_FALSE(importModel(dir / name, b, &error)) << name;
    EXPECT_NE(error, "") << name;
    EXPECT_EQ(b.GetVertexCount(), 1u) << name;
  }
}

TEST(ModelImport, AFileLargerThanTheLimitIsRefusedBeforeItIsRead) {
  // Sparse files: nothing of their size is written to the disk. A compressed
  // `.x` file is read whole by the viewer, any other by the library.
  TempDir dir;
  const std::string compressedHead = "xof 0302bzip0032";
  testsupport::writeText(dir / "large.x", compressedHead);
  testsupport::writeText(dir / "large.obj", "v 0 0 0\n");
  for (const char* name : {"large.x", "large.obj"}) {
    std::filesystem::resize_file(dir / name, kMaxModelFileSize + 1);
    MeshBuilder b;
    std::string error;
    EXPECT_FALSE(importModelHere(dir / name, b, &error)) << name;
    EXPECT_EQ(error, "the file is larger than " + std::to_string(kMaxModelFileSize) + " bytes") << name;
    EXPECT_EQ(b.GetVertexCount(), 0u) << name;
  }
}

TEST(ModelImport, AReaderThatCrashesOrRunsAwayIsAnErrorHere) {
  MeshBuilder b;
  std::string error;
  EXPECT_FALSE(runInHelper([](MeshBuilder&, std::string*) -> bool { std::abort(); }, b, &error));
  EXPECT_NE(error.find("failed"), std::string::npos) << error;
  EXPECT_FALSE(runInHelper([](MeshBuilder&, std::string*) -> bool { throw std::bad_alloc(); }, b, &error));
  EXPECT_NE(error.find("memory"), std::string::npos) << error;
  // A helper that succeeds hands its builder over whole.
  ASSERT_TRUE(runInHelper(
      [](MeshBuilder& out, std::string*) {
        out.AddVertex(1, 2, 3);
        out.AddNormal(0, 0, 1);
        out.CreateFace().AddVertexAndNormalIndexed(0, 0);
        return true;
      },
      b, &error));
  EXPECT_EQ(b.vertices(), (std::vector<Vector3>{{1, 2, 3}}));
  EXPECT_EQ(b.GetFaceCount(), 1u);
}

TEST(BuilderMessage, RoundTripsAndRefusesDamage) {
  MeshBuilder b;
  for (int i = 0; i < 4; ++i) b.AddVertex(float(i), float(i * i), -1);
  b.AddNormal(0, 0, -1);
  b.AddNormal(0, 1, 0);
  for (int f = 0; f < 2; ++f) {
    auto face = b.CreateFace();
    for (std::uint32_t v : {0u, 1u + f, 2u + f}) face.AddVertexAndNormalIndexed(v, f);
  }
  b.setTextureCoords({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  Material m;
  m.name = "Skin";
  m.textureFile = "skin.png";
  b.setMaterials({Material{}, m});
  b.setFaceMaterials({1, 0});
  const auto message = writeBuilderMessage(b);
  MeshBuilder back;
  std::string error;
  ASSERT_TRUE(readBuilderMessage(message, back, &error)) << error;
  EXPECT_EQ(back.vertices(), b.vertices());
  EXPECT_EQ(back.normals(), b.normals());
  EXPECT_EQ(back.faceStart(), b.faceStart());
  EXPECT_EQ(back.cornerVertices(), b.cornerVertices());
  EXPECT_EQ(back.cornerNormals(), b.cornerNormals());
  EXPECT_EQ(back.textureCoords(), b.textureCoords());
  EXPECT_EQ(back.materials(), b.materials());
  EXPECT_EQ(back.faceMaterials(), b.faceMaterials());
  // Every cut and every changed byte is refused or gives a sound builder.
  for (std::size_t n = 0; n < message.size(); ++n) {
    MeshBuilder damaged;
    EXPECT_FALSE(readBuilderMessage(std::span(message).first(n), damaged, &error)) << n;
    auto changed = message;
    changed[n] ^= 0xFF;
    if (readBuilderMessage(changed, damaged, &error)) {
      for (std::uint32_t v : damaged.cornerVertices()) EXPECT_LT(v, damaged.GetVertexCount());
    }
  }
}

}  // namespace
}  // namespace zen::models
