/*
 * Checks writeMesh against the loader. Both kinds written from sampleMesh give valid headers, with
 * the section header right after the resource header, and load back to the same Mesh and counts. A
 * model loaded from each real fixture writes a body identical to that fixture's body bytes.
 */
#include "mesh/mesh_writer.h"

#include <gtest/gtest.h>

#include "mesh/mesh_loader.h"
#include "mesh/tests/mesh_samples.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::mesh {
namespace {

using testing::Bytes;
using testing::sampleMesh;

TEST(MeshWriter, ReadsBackIdenticallyForBothKinds) {
  for (MeshKind kind : {MeshKind::Msh, MeshKind::Amh}) {
    const Mesh mesh = sampleMesh(kind);
    const Bytes file = writeMesh(mesh);
    const MeshHeaders headers = readMeshHeaders(file);
    EXPECT_TRUE(isValidMesh(headers)) << meshHeadersProblem(headers);
    EXPECT_EQ(headers.kind(), kind);
    EXPECT_EQ(headers.sectionOffset(), kHeaderSize);
    const MeshBody body = loadMeshBody(file, headers);
    ASSERT_TRUE(body.loaded) << body.failure;
    EXPECT_EQ(body.mesh, mesh);
    // These are the sample's sizes: 3 vertices, 2 polygons, 2 short triples, 3 normals, 1 long
    // triple, 2 record24 and 2 texture records.
    EXPECT_EQ(body.counts, (BlockCounts{3, 2, 2, 3, 1, 2, 2}));
  }
}

// The body the writer lays out is the game's: a model read from a real file
// writes back to the same body bytes.
TEST(MeshWriter, BodyMatchesRealFiles) {
  for (const char* name : {"game/cube.msh", "game/wuson.msh"}) {
    SCOPED_TRACE(name);
    const Bytes original = testsupport::readFile(testsupport::fixture(name));
    const MeshHeaders headers = readMeshHeaders(original);
    const MeshBody body = loadMeshBody(original, headers);
    ASSERT_TRUE(body.loaded);
    const Bytes written = writeMesh(body.mesh);
    // The fixture's body starts after its section header, at its own offset (28 or 40), while the
    // writer always starts the body at 2 * kHeaderSize. Only the bodies are compared.
    const std::size_t bodyStart = headers.sectionOffset() + kHeaderSize;
    // Equal lengths show the writer emits the whole body and nothing more.
    ASSERT_EQ(written.size() - 2 * kHeaderSize, original.size() - bodyStart);
    EXPECT_TRUE(std::equal(written.begin() + 2 * kHeaderSize, written.end(), original.begin() + bodyStart));
  }
}

}  // namespace
}  // namespace zen::mesh
