// Hostile models: files a model names that would block and numbers that are
// not finite end in a message, promptly.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>

#include "models/exchange/model_import.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::models {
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

}  // namespace
}  // namespace zen::models
