// Reading glTF files and our own OBJ files into a mesh: the node's scale,
// rotation and translation in their order, normals kept unit length under a
// scaling node, interleaved buffer views, buffer files only as plain names
// beside the model, and face indices counted back from the last vertex.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "models/exchange/base64.h"
#include "models/exchange/gltf_model.h"
#include "models/exchange/obj_model.h"
#include "testsupport/temp_dir.h"

namespace zen::models {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One triangle (1,0,0), (0,1,0), (0,0,1), each with the normal (0,0,1):
// positions, then normals, 36 bytes each.
const std::vector<float> kTriangle{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
const char kTwoViews[] = R"([{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 36}])";
const char kTwoAccessors[] =
    R"([{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
        {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC3"}])";

struct Gltf {
  std::vector<float> data = kTriangle;
  std::string views = kTwoViews;
  std::string accessors = kTwoAccessors;
  std::string node = R"({"mesh": 0})";
  std::string bufferUri;  // empty: the data in the file itself
};

Bytes bytesOf(const std::vector<float>& floats) {
  Bytes b(floats.size() * 4);
  std::memcpy(b.data(), floats.data(), b.size());
  return b;
}

Bytes file(const Gltf& g) {
  const Bytes data = bytesOf(g.data);
  const std::string uri = g.bufferUri.empty() ? "data:application/octet-stream;base64," + encodeBase64(data) : g.bufferUri;
  const std::string text = R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [)" + g.node +
                           R"(], "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}}]}], "buffers": [{"uri": ")" +
                           uri + R"(", "byteLength": )" + std::to_string(data.size()) + R"(}], "bufferViews": )" + g.views +
                           R"(, "accessors": )" + g.accessors + "}";
  return {text.begin(), text.end()};
}

void expectNear(std::array<float, 3> got, std::array<float, 3> want, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << what << ", component " << i;
}

// Read back in the game's frame, where z is negated.
TEST(GltfRead, TheNodeScalesThenTurnsThenMovesAndNormalsStayUnitLength) {
  struct Case {
    const char* what;
    std::string node;
    std::array<float, 3> firstVertex;
  };
  const Case cases[] = {
      // (1,0,0) stretched to (2,0,0), then a quarter turn about z: (0,2,0).
      // Turned first, it would stay (0,1,0).
      {"scale and rotation", R"({"mesh": 0, "scale": [2, 1, 1], "rotation": [0, 0, 0.70710678, 0.70710678]})", {0, 2, 0}},
      {"scale, rotation and translation",
       R"({"mesh": 0, "translation": [0, 0, 5], "scale": [2, 1, 1], "rotation": [0, 0, 0.70710678, 0.70710678]})", {0, 2, -5}},
      {"uniform scale", R"({"mesh": 0, "scale": [2, 2, 2]})", {2, 0, 0}},
  };
  for (const Case& c : cases) {
    Gltf g;
    g.node = c.node;
    const GltfReadResult r = readGltf(file(g), ".");
    ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
    ASSERT_EQ(r.mesh.positions.size(), 3u) << c.what;
    expectNear(r.mesh.positions[0], c.firstVertex, c.what);
    // No scale or turn here moves (0,0,1) off the z axis: only a normal not
    // brought back to unit length would differ.
    ASSERT_EQ(r.mesh.normals.size(), 3u) << c.what;
    for (const auto& normal : r.mesh.normals) expectNear(normal, {0, 0, -1}, c.what);
  }
}

TEST(GltfRead, AnInterleavedViewIsReadToItsLastByte) {
  // Position and normal of each vertex side by side: a stride of 24 bytes,
  // the normals 12 bytes in; the last normal ends at the view's 72nd byte.
  Gltf g;
  g.data = {1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  g.views = R"([{"buffer": 0, "byteOffset": 0, "byteLength": 72, "byteStride": 24}])";
  g.accessors = R"([{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
                    {"bufferView": 0, "byteOffset": 12, "componentType": 5126, "count": 3, "type": "VEC3"}])";
  const GltfReadResult r = readGltf(file(g), ".");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.mesh.positions.size(), 3u);
  expectNear(r.mesh.positions[1], {0, 1, 0}, "second position");
  expectNear(r.mesh.positions[2], {0, 0, -1}, "third position");
  ASSERT_EQ(r.mesh.normals.size(), 3u);
  expectNear(r.mesh.normals[2], {0, 0, -1}, "last normal");

  // One byte short, the last normal is outside the view.
  g.views = R"([{"buffer": 0, "byteOffset": 0, "byteLength": 71, "byteStride": 24}])";
  EXPECT_EQ(readGltf(file(g), ".").error, "accessor 1: its elements lie outside the buffer view");
}

TEST(GltfRead, ABufferFileIsReadOnlyAsAPlainNameBesideTheModel) {
  testsupport::TempDir dir;
  const Bytes data = bytesOf(kTriangle);
  std::filesystem::create_directories(dir / "model" / "sub");
  for (const auto& place : {dir / "model" / "b.bin", dir / "model" / "sub" / "b.bin", dir / "b.bin"})
    testsupport::writeFile(place, data);
  Gltf g;
  g.bufferUri = "b.bin";
  const GltfReadResult beside = readGltf(file(g), dir / "model");
  ASSERT_TRUE(beside.ok) << beside.error;
  EXPECT_EQ(beside.mesh.positions.size(), 3u);
  for (const char* uri : {"sub/b.bin", "../b.bin"}) {
    g.bufferUri = uri;
    const GltfReadResult r = readGltf(file(g), dir / "model");
    EXPECT_FALSE(r.ok) << uri;
    EXPECT_NE(r.error.find("a buffer file \"" + std::string(uri) + "\" that is not a plain name beside the model"),
              std::string::npos)
        << r.error;
  }
}

TEST(OwnObjRead, NegativeFaceIndicesCountBackFromTheLastVertex) {
  // "f -3 -2 -1" after three vertices is "f 1 2 3"; the game's winding
  // reverses the editors'.
  for (const char* face : {"f -3 -2 -1\n", "f 1 2 3\n", "f 1/1/1 -2//2 3\n"}) {
    const GltfReadResult r = readOwnObj(std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\n") + face);
    ASSERT_TRUE(r.ok) << face << r.error;
    ASSERT_EQ(r.mesh.triangles.size(), 1u) << face;
    EXPECT_EQ(r.mesh.triangles[0], (std::array<std::uint32_t, 3>{0, 2, 1})) << face;
  }
  for (const char* face : {"f -4 -2 -1\n", "f 0 1 2\n", "f 1 2 4\n"})
    EXPECT_EQ(readOwnObj(std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\n") + face).error,
              "line 4: a face uses a vertex that is not there")
        << face;
}

}  // namespace
}  // namespace zen::models
