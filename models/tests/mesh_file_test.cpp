/*
 * Tests CMeshFile. Initialize reads a file and keeps its body, GetInformation reports that body as
 * text, and LoadWith fills a MeshBuilder while reporting progress through a ProgressPort. Most
 * meshes are written into a temporary folder with mesh::writeMesh, so each test picks its own
 * counts, polygons and out-of-range indices; fixtures cover real game models. The tests also pin
 * down when a file is read again, what is kept after a failed Initialize and which paths are
 * refused.
 */
#include "models/mesh_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "mesh/mesh_writer.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::models {
namespace {

using testsupport::fixture;
using testsupport::TempDir;

// Records every call in order, so a test can compare the whole sequence of maxima and values.
class RecordingProgress : public ProgressPort {
 public:
  void setMaximum(int maximum) override { maxima.push_back(maximum); }
  void setValue(int value) override { values.push_back(value); }
  std::vector<int> maxima, values;
};

// A mesh of `vertices` points on a line, their normals, and `polygons`.
mesh::Mesh lineMesh(int vertices, std::vector<std::array<std::int16_t, 3>> polygons) {
  mesh::Mesh m;
  // Vertex i sits at (i, 0, 0) and has normal i, so a polygon's indices name both its vertices and
  // its normals.
  for (int i = 0; i < vertices; ++i) {
    m.vertices.push_back({static_cast<float>(i), 0, 0});
    m.normals.push_back({0, 0, -1});
  }
  for (const auto& p : polygons) m.polygons.push_back({p, 0});
  return m;
}

// Returns the path as a string, the form Initialize takes.
std::string writeMeshFile(const TempDir& dir, const std::string& name, const mesh::Mesh& m) {
  testsupport::writeFile(dir / name, mesh::writeMesh(m));
  return (dir / name).string();
}

TEST(ViewerMeshFile, InformationTextOfTheCube) {
  CMeshFile loader;
  ASSERT_TRUE(loader.Initialize(fixture("game/cube.msh").string()));
  EXPECT_EQ(loader.GetInformation(), testsupport::readText(fixture("game/cube.msh.info.txt")));
}

TEST(ViewerMeshFile, WithoutTextureRecordsTheTextHasFourLines) {
  TempDir dir;
  CMeshFile loader;
  ASSERT_TRUE(loader.Initialize(writeMeshFile(dir, "a.msh", lineMesh(3, {{0, 1, 2}}))));
  EXPECT_EQ(loader.GetInformation(), "Vertexes : 3\r\nPolygons : 1\r\n\r\nTexture(s) Info(s) : 0\r\n");
}

TEST(ViewerMeshFile, LoadWithFillsTheBuilderCornerByCorner) {
  TempDir dir;
  const std::string path = writeMeshFile(dir, "a.msh", lineMesh(3, {{2, 0, 1}, {0, 1, 2}}));
  RecordingProgress progress;
  CMeshFile loader(&progress);
  ASSERT_TRUE(loader.Initialize(path));
  MeshBuilder builder;
  // The builder is still filled even though LoadWith returns false here, so the checks below look
  // at the builder.
  EXPECT_FALSE(loader.LoadWith(builder));
  EXPECT_EQ(builder.GetVertexCount(), 3u);
  EXPECT_EQ(builder.normalCount(), 3u);
  ASSERT_EQ(builder.GetFaceCount(), 2u);
  // Polygon 2, 0, 1: corners (2, 2), (0, 0), (1, 1).
  EXPECT_EQ(builder.cornerVertices(), (std::vector<std::uint32_t>{2, 0, 1, 0, 1, 2}));
  EXPECT_EQ(builder.cornerNormals(), builder.cornerVertices());
  EXPECT_EQ(builder.vertices()[2], (Vector3{2, 0, 0}));
  // One maximum, the polygon count 2, then one value per polygon (0 and 1) and a final reset to 0.
  EXPECT_EQ(progress.maxima, (std::vector<int>{2}));
  EXPECT_EQ(progress.values, (std::vector<int>{0, 1, 0}));
}

TEST(ViewerMeshFile, ProgressStopsAt32767) {
  TempDir dir;
  std::vector<std::array<std::int16_t, 3>> polygons(40000, {0, 1, 2});
  RecordingProgress progress;
  CMeshFile loader(&progress);
  ASSERT_TRUE(loader.Initialize(writeMeshFile(dir, "big.msh", lineMesh(3, polygons))));
  MeshBuilder builder;
  loader.LoadWith(builder);
  EXPECT_EQ(builder.GetFaceCount(), 40000u);
  // With 40000 polygons, the maximum is held at 32767, and values has 40000 entries plus the
  // reset.
  EXPECT_EQ(progress.maxima, (std::vector<int>{32767}));
  ASSERT_EQ(progress.values.size(), 40001u);
  EXPECT_EQ(progress.values[39999], 32767);  // the last polygon's value, before the reset
  EXPECT_EQ(progress.values.back(), 0);
}

TEST(ViewerMeshFile, PolygonsWithIndicesOutOfRangeAreLeftOut) {
  TempDir dir;
  // Four vertices but only three normals: index 3 has no normal.
  mesh::Mesh m = lineMesh(4, {{0, 1, 2}, {0, 4, 1}, {-1, 0, 1}, {1, 2, 3}, {2, 1, 0}});
  m.normals.pop_back();
  CMeshFile loader;
  ASSERT_TRUE(loader.Initialize(writeMeshFile(dir, "bad.msh", m)));
  MeshBuilder builder;
  loader.LoadWith(builder);
  ASSERT_EQ(builder.GetFaceCount(), 2u);
  EXPECT_EQ(builder.cornerVertices(), (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 0}));
  EXPECT_EQ(loader.skippedPolygons(), 3u);
}

TEST(ViewerMeshFile, TheBodyIsReadOncePerFile) {
  TempDir dir;
  const std::string path = writeMeshFile(dir, "a.msh", lineMesh(3, {{0, 1, 2}}));
  CMeshFile loader;
  ASSERT_TRUE(loader.Initialize(path));
  const std::string info = loader.GetInformation();
  // Overwrite the body in place: a second read would see zero counts.
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(56);
    const std::string zeros(200, '\0');
    f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }
  MeshBuilder builder;
  loader.LoadWith(builder);
  EXPECT_EQ(builder.GetVertexCount(), 3u);
  EXPECT_EQ(builder.GetFaceCount(), 1u);
  EXPECT_TRUE(loader.Initialize(path));  // the same path: nothing read again
  EXPECT_EQ(loader.GetInformation(), info);
}

TEST(ViewerMeshFile, FilesThatAreNoMeshAreReadEachTimeAndKeepNothing) {
  TempDir dir;
  testsupport::writeText(dir / "not.msh", "this is no mesh, just some text of some length to read");
  CMeshFile loader;
  ASSERT_TRUE(loader.Initialize(writeMeshFile(dir, "a.msh", lineMesh(3, {{0, 1, 2}}))));
  // Asked twice, to show that a failure is not remembered: the file is read each time. The earlier
  // mesh is dropped too, so the information is empty and LoadWith adds nothing.
  EXPECT_FALSE(loader.Initialize((dir / "not.msh").string()));
  EXPECT_FALSE(loader.Initialize((dir / "not.msh").string()));
  EXPECT_EQ(loader.GetInformation(), "");
  MeshBuilder builder;
  loader.LoadWith(builder);
  EXPECT_EQ(builder.GetVertexCount(), 0u);
  // A missing path and an empty one fail the same way.
  EXPECT_FALSE(loader.Initialize((dir / "missing.msh").string()));
  EXPECT_FALSE(loader.Initialize(""));
}

TEST(ViewerMeshFile, OnlyAPlainFileCanBeAMesh) {
  // A named pipe with a mesh's name is refused at once: opening it would
  // wait for a writer. A folder is refused too; a mesh after them still loads.
  TempDir dir;
  const auto pipe = dir / "pipe.msh";
  // mkfifo is a POSIX call, so this test needs a system that provides it.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_directories(dir / "folder.msh");
  CMeshFile loader;
  EXPECT_FALSE(loader.Initialize(pipe.string()));
  EXPECT_FALSE(loader.Initialize((dir / "folder.msh").string()));
  EXPECT_EQ(loader.GetInformation(), "");
  // The refusals leave the loader usable for a plain file.
  EXPECT_TRUE(loader.Initialize(fixture("game/cube.msh").string()));
}

TEST(ViewerMeshFile, LoadsTheCharacterModel) {
  // The character in both file kinds must give the same counts and skip no polygon.
  for (const char* name : {"game/wuson.msh", "game/wuson.amh"}) {
    CMeshFile loader;
    ASSERT_TRUE(loader.Initialize(fixture(name).string())) << name;
    MeshBuilder builder;
    loader.LoadWith(builder);
    EXPECT_EQ(builder.GetVertexCount(), 11184u) << name;
    EXPECT_EQ(builder.GetFaceCount(), 3732u) << name;
    EXPECT_EQ(loader.skippedPolygons(), 0u) << name;
  }
}

}  // namespace
}  // namespace zen::models
