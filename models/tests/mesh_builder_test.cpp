#include "models/mesh_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace zen::models {
namespace {

// A box from (-1,-1,-1) to (1,1,1) sharing its 8 vertices between faces,
// corners clockwise seen from outside (left-handed).
MeshBuilder sharedBox() {
  MeshBuilder b;
  for (int i = 0; i < 8; ++i) b.AddVertex(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f);
  b.AddNormal(0, 0, 0);
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& q : quads)
    for (const auto& tri : {std::array{q[0], q[1], q[2]}, std::array{q[0], q[2], q[3]}}) {
      auto face = b.CreateFace();
      for (int v : tri) face.AddVertexAndNormalIndexed(v, 0);
    }
  return b;
}

Vector3 cornerNormal(const MeshBuilder& b, std::size_t corner) { return b.normals()[b.cornerNormals()[corner]]; }

TEST(MeshBuilder, FacesTakeCornersInOrderAndRefuseIndicesOutOfRange) {
  MeshBuilder b;
  EXPECT_EQ(b.AddVertex(0, 0, 0), 0u);
  EXPECT_EQ(b.AddVertex(1, 0, 0), 1u);
  EXPECT_EQ(b.AddNormal(0, 0, -1), 0u);
  auto first = b.CreateFace();
  auto second = b.CreateFace();
  EXPECT_TRUE(second.AddVertexAndNormalIndexed(1, 0));
  EXPECT_FALSE(second.AddVertexAndNormalIndexed(2, 0));  // no vertex 2
  EXPECT_FALSE(second.AddVertexAndNormalIndexed(0, 1));  // no normal 1
  // An older face still grows, without disturbing the newer one.
  EXPECT_TRUE(first.AddVertexAndNormalIndexed(1, 0));
  EXPECT_TRUE(first.AddVertexAndNormalIndexed(0, 0));
  ASSERT_EQ(b.GetFaceCount(), 2u);
  EXPECT_EQ(b.cornerCount(0), 2u);
  EXPECT_EQ(b.cornerCount(1), 1u);
  EXPECT_EQ(b.cornerVertices(), (std::vector<std::uint32_t>{1, 0, 1}));
  b.Empty();
  EXPECT_EQ(b.GetVertexCount(), 0u);
  EXPECT_EQ(b.GetFaceCount(), 0u);
  EXPECT_EQ(b.normalCount(), 0u);
}

TEST(MeshBuilder, BoxAndScale) {
  MeshBuilder b;
  EXPECT_EQ(b.GetBox().largestExtent(), 0.0f);  // no vertices
  b.AddVertex(1, 2, 3);
  EXPECT_EQ(b.GetBox().largestExtent(), 0.0f);  // one point
  b.AddVertex(-1, 5, 3.5f);
  const Box box = b.GetBox();
  EXPECT_EQ(box.min, (Vector3{-1, 2, 3}));
  EXPECT_EQ(box.max, (Vector3{1, 5, 3.5f}));
  EXPECT_EQ(box.largestExtent(), 3.0f);
  b.ScaleMesh(2, 3, 4);  // about the origin, not the centre
  EXPECT_EQ(b.vertices()[0], (Vector3{2, 6, 12}));
}

TEST(MeshBuilder, NormalsKeepCreasesSharperThanTheCreaseAngle) {
  MeshBuilder b = sharedBox();
  b.GenerateNormals(0.785f, true);
  // Faces meet at 90 degrees: every corner gets its own side's normal, and
  // each vertex has one normal per side around it.
  for (std::size_t f = 0; f < b.GetFaceCount(); ++f)
    for (std::uint32_t c = b.faceStart()[f]; c < b.faceStart()[f + 1]; ++c) EXPECT_EQ(cornerNormal(b, c), faceNormal(b, f));
  EXPECT_EQ(b.normalCount(), 24u);
  // The first face (0, 2, 3) lies in z = -1 and is clockwise seen from -z.
  EXPECT_EQ(faceNormal(b, 0), (Vector3{0, 0, -1}));

  // Without the crease angle everything is smoothed: one normal per vertex,
  // pointing away from the centre.
  b.GenerateNormals(0.785f, false);
  EXPECT_EQ(b.normalCount(), 8u);
  const Vector3 n = cornerNormal(b, 0);  // vertex 0 at (-1, -1, -1)
  const float third = 1 / std::sqrt(3.0f);
  EXPECT_NEAR(n.x, -third, 1e-6);
  EXPECT_NEAR(n.y, -third, 1e-6);
  EXPECT_NEAR(n.z, -third, 1e-6);
}

TEST(MeshBuilder, NormalsSmoothAShallowFold) {
  // Two triangles folded by 20 degrees along the edge (0,0,0)-(0,1,0).
  MeshBuilder b;
  const float a = 20 * 3.14159265f / 180;
  b.AddVertex(0, 0, 0);
  b.AddVertex(0, 1, 0);
  b.AddVertex(-1, 0, 0);
  b.AddVertex(std::cos(a), 0, std::sin(a));
  b.AddNormal(0, 0, 0);
  for (auto tri : {std::array{0, 2, 1}, std::array{0, 1, 3}}) {
    auto face = b.CreateFace();
    for (int v : tri) face.AddVertexAndNormalIndexed(v, 0);
  }
  b.GenerateNormals(0.785f, true);
  // The shared corners get the average of both faces, the others their own.
  const Vector3 average = normalized(faceNormal(b, 0) + faceNormal(b, 1));
  EXPECT_EQ(cornerNormal(b, 0), average);  // face 0, vertex 0
  EXPECT_EQ(cornerNormal(b, 3), average);  // face 1, vertex 0
  EXPECT_EQ(b.cornerNormals()[0], b.cornerNormals()[3]);  // one normal, shared
  EXPECT_EQ(cornerNormal(b, 1), faceNormal(b, 0));  // vertex 2
  EXPECT_EQ(cornerNormal(b, 5), faceNormal(b, 1));  // vertex 3
}

TEST(MeshBuilder, AHugeFanKeepsFaceNormalsInsteadOfSmoothing) {
  // Thousands of faces around one vertex, all of different directions: the
  // vertex keeps each face's own normal (bounded work) and nothing is lost.
  MeshBuilder b;
  b.AddVertex(0, 0, 1);
  b.AddNormal(0, 0, 0);
  constexpr int kSpokes = 3000;
  for (int i = 0; i <= kSpokes; ++i) {
    const float t = 2 * 3.14159265f * i / kSpokes;
    b.AddVertex(std::cos(t), std::sin(t), 0);
  }
  for (int i = 1; i <= kSpokes; ++i) {
    auto face = b.CreateFace();
    for (int v : {0, i + 1, i}) face.AddVertexAndNormalIndexed(v, 0);
  }
  b.GenerateNormals(0.785f, true);
  for (std::size_t f = 0; f < b.GetFaceCount(); f += 499) EXPECT_EQ(cornerNormal(b, b.faceStart()[f]), faceNormal(b, f));
}

}  // namespace
}  // namespace zen::models
