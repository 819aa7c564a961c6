/*
 * Exercises meshReport, which turns a MeshBody into CRLF-ended text. It gives the object, vertex,
 * polygon and texture record counts, then four lettered texts for each texture record. After a
 * failed load it shows the counts read so far. When texture records could not be held, it gives an
 * out-of-memory text that opens with the .x file header.
 */
#include "mesh/mesh_report.h"

#include <gtest/gtest.h>

#include "mesh/mesh_file_reader.h"
#include "mesh/mesh_loader.h"
#include "mesh/mesh_writer.h"
#include "mesh/tests/mesh_samples.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::mesh {
namespace {

using testing::Bytes;
using testing::countOffsets;
using testing::patchU32;
using testing::sampleMesh;

// Loads without an isValidMesh check, as in the loader tests.
MeshBody loadBytes(const Bytes& file) { return loadMeshBody(file, readMeshHeaders(file)); }

TEST(MeshReport, CubeReportIsTheExplorersText) {
  MeshFileReader reader;
  ASSERT_TRUE(reader.open(testsupport::fixture("game/cube.msh")));
  // The expected report is stored as a fixture text file.
  EXPECT_EQ(meshReport(reader.loadBody()), testsupport::readText(testsupport::fixture("game/cube.msh.report.txt")));
}

TEST(MeshReport, ListsEveryTextureRecord) {
  const MeshBody body = loadBytes(writeMesh(sampleMesh()));
  // Text c carries a NUL and a byte above 0x7F, and both appear in the report unchanged.
  EXPECT_EQ(meshReport(body),
            "Objects:\t1\r\nVertexes:\t3\r\nPolygons:\t2\r\nTexture(s) information(s):2\r\n"
            "Info# 0\r\n a) stone\r\n b) rock01.btm\r\n c) " + std::string("a\0b\xE9", 4) + "\r\n d) \r\n"
            "Info# 1\r\n a) \r\n b) \r\n c) \r\n d) only d\r\n");
}

TEST(MeshReport, NoTextureRecordsGivesFourLines) {
  Mesh mesh;
  mesh.vertices.resize(5);
  EXPECT_EQ(meshReport(loadBytes(writeMesh(mesh))),
            "Objects:\t1\r\nVertexes:\t5\r\nPolygons:\t0\r\nTexture(s) information(s):0\r\n");
}

TEST(MeshReport, FailedLoadShowsTheCountsReadSoFar) {
  const Mesh mesh = sampleMesh();
  Bytes file = writeMesh(mesh);
  // Loading stops at the bad count, so the report shows −3 and no texture records.
  patchU32(file, countOffsets(mesh)[1], 0xFFFFFFFD);  // polygon count -3
  EXPECT_EQ(meshReport(loadBytes(file)),
            "Objects:\t1\r\nVertexes:\t3\r\nPolygons:\t-3\r\nTexture(s) information(s):0\r\n");
}

TEST(MeshReport, TextureRecordsThatCouldNotBeHeldGiveOutOfMemory) {
  const Mesh mesh = sampleMesh();
  Bytes file = writeMesh(mesh);
  // 0x40000000 texture records cannot be loaded, which yields the out-of-memory report.
  patchU32(file, countOffsets(mesh)[6], 0x40000000);
  EXPECT_EQ(meshReport(loadBytes(file)),
            "xof 0302txt 0032\r\nHeader {\r\n 1;\r\n 0;\r\n 1;\r\n}\r\nOut of memory !!!\r\n}\r\n");
}

}  // namespace
}  // namespace zen::mesh
