// Hostile models in the viewer: files a model names that would block, counts
// that lie, and numbers that are not finite all end in a message, promptly.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>

#include "core/little_endian.h"
#include "mesh/mesh_format.h"
#include "mesh/mesh_loader.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"
#include "viewer/model_import.h"
#include "viewer/scene.h"

namespace zen::viewer {
namespace {

using testsupport::TempDir;

TEST(ModelHardening, FilesAModelNamesAreOpenedOnlyWhenRegular) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  // An OBJ's material library that is a FIFO is passed over like a missing one;
  // a glTF buffer that is one leaves the model without data.
  testsupport::writeText(dir / "a.obj", "mtllib fifo\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  testsupport::writeText(dir / "a.gltf", R"({"asset":{"version":"2.0"},"buffers":[{"uri":"fifo","byteLength":36}]})");
  const auto start = std::chrono::steady_clock::now();
  MeshBuilder b;
  std::string error;
  EXPECT_TRUE(importModel(dir / "a.obj", b, &error)) << error;
  EXPECT_EQ(b.GetFaceCount(), 1u);
  EXPECT_FALSE(importModel(dir / "a.gltf", b, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "nothing waited for a writer";
}

TEST(ModelHardening, ObjNumbersThatAreNotFiniteRefuseTheModelNamingTheLine) {
  TempDir dir;
  testsupport::writeText(dir / "nan.obj", "v 0 0 0\nv 1 0 0\nv nan 1 0\nv 0 1 0\nf 1 2 4\nf 1 2 3\n");
  MeshBuilder b;
  std::string error;
  EXPECT_FALSE(importModel(dir / "nan.obj", b, &error));
  EXPECT_EQ(error, "line 3: \"nan\" is no finite number");
}

TEST(ModelHardening, AMeshWhoseCountsLieIsDamaged) {
  const testsupport::Bytes cube = testsupport::readFile(testsupport::fixture("game/cube.msh"));
  const std::size_t body = mesh::readMeshHeaders(cube).sectionOffset() + mesh::kHeaderSize;
  const std::size_t vertices = core::readU32le(cube.data() + body);
  const struct {
    const char* what;
    std::size_t at;
  } cases[] = {{"vertex count", body}, {"polygon count", body + 4 + 16 * vertices}};
  TempDir dir;
  for (const auto& c : cases) {
    testsupport::Bytes patched = cube;
    for (int i = 0; i < 4; ++i) patched[c.at + i] = i == 3 ? 0x7F : 0xFF;
    testsupport::writeFile(dir / "patched.msh", patched);
    Scene scene;
    CMeshFile loader;
    const SceneLoad load = scene.InitScene((dir / "patched.msh").string(), loader);
    EXPECT_FALSE(load.shown) << c.what;
    EXPECT_TRUE(load.failure.starts_with("the mesh is damaged: ")) << c.what << ": " << load.failure;
    EXPECT_NE(load.failure.find(c.what), std::string::npos) << load.failure;
  }
}

}  // namespace
}  // namespace zen::viewer
