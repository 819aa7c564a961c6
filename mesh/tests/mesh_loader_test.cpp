/*
 * Exercises the mesh loading path. readMeshHeaders parses the resource and section headers, and
 * isValidMesh and meshHeadersProblem judge them. loadMeshBody then reads the seven counted blocks,
 * the two gap words and the texture records into a Mesh, and reports a BlockCounts and a failure
 * text alongside it. MeshFileReader runs the same steps on a file: open reads and checks the
 * headers, and loadBody loads the body. Most cases write sampleMesh with writeMesh, patch one
 * header word or count with patchU32 at offsets from countOffsets, and check the verdict, the
 * reason and the counts kept.
 */
#include "mesh/mesh_loader.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "mesh/mesh_file_reader.h"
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
using testsupport::fixture;
using testsupport::readFile;

// Loads the body straight after parsing the headers, with no isValidMesh check in between, so the
// tests see only loadMeshBody's own verdict and failure text.
MeshBody loadBytes(const Bytes& file) { return loadMeshBody(file, readMeshHeaders(file)); }

// The counts of sampleMesh(), in body order.
constexpr std::array<std::int32_t, 7> kSampleCounts = {3, 2, 2, 3, 1, 2, 2};

// Puts the counts in body order, the same order as kSampleCounts and countOffsets, so index i of
// all three names the same block.
std::array<std::int32_t, 7> countsInOrder(const BlockCounts& c) {
  return {c.vertices, c.polygons, c.shortTriples, c.normals, c.longTriples, c.records24, c.textures};
}

TEST(MeshLoader, ReadsEveryBlockOfTheCube) {
  MeshFileReader reader;
  ASSERT_TRUE(reader.open(fixture("game/cube.msh"))) << reader.problem();
  // An offset of 28 places the section header directly after the resource header, which is the
  // layout writeMesh produces.
  EXPECT_EQ(reader.headers().sectionOffset(), 28u);
  const MeshBody body = reader.loadBody();
  ASSERT_TRUE(body.loaded) << body.failure;
  const Mesh& mesh = body.mesh;
  EXPECT_EQ(mesh.kind, MeshKind::Msh);
  // In body order: 8 vertices, 12 polygons, 2 short triples, 8 normals, 1 long triple, 1 record24
  // and 1 texture record.
  EXPECT_EQ(body.counts, (BlockCounts{8, 12, 2, 8, 1, 1, 1}));
  ASSERT_EQ(mesh.vertices.size(), 8u);
  EXPECT_EQ(mesh.vertices[0], (Vertex{-1, -1, -1, 0xDEADBEEF}));
  EXPECT_EQ(mesh.vertices[7], (Vertex{-1, 1, 1.5f, 0xDEADBEEF}));
  ASSERT_EQ(mesh.polygons.size(), 12u);
  EXPECT_EQ(mesh.polygons[0], (Polygon{{0, 2, 1}, -1}));
  EXPECT_EQ(mesh.polygons[11], (Polygon{{0, 7, 3}, -1}));
  EXPECT_EQ(mesh.shortTriples, (std::vector<ShortTriple>{{1, 2, 3}, {4, 5, 6}}));
  // The gap words are kept as read, so writing the model back reproduces them byte for byte.
  EXPECT_EQ(mesh.gap1, 0x31504147u);  // "GAP1"
  ASSERT_EQ(mesh.normals.size(), 8u);
  EXPECT_EQ(mesh.normals[7], (Normal{-1, 1, 1}));
  EXPECT_EQ(mesh.longTriples, (std::vector<LongTriple>{{7, 8, 9}}));
  EXPECT_EQ(mesh.gap2, 0x32504147u);  // "GAP2"
  ASSERT_EQ(mesh.records24.size(), 1u);
  EXPECT_EQ(mesh.records24[0][23], 23);
  ASSERT_EQ(mesh.textures.size(), 1u);
  const TextureInfo& info = mesh.textures[0];
  EXPECT_EQ(info.lead, 42);
  // "stone" has length 5 and takes exactly 4 + 5 bytes: the next text is whole.
  EXPECT_EQ(info.a, "stone");
  EXPECT_EQ(info.b, "rock01.btm");
  EXPECT_EQ(info.c, "rough");
  EXPECT_EQ(info.d, "");  // length 0
  // The 12 trailing bytes of a texture record are kept raw.
  EXPECT_EQ(info.tail, (std::array<std::uint8_t, 12>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST(MeshLoader, FindsTheSectionHeaderAtItsOffsetAndIgnoresTrailingBytes) {
  MeshBody bodies[2];
  const char* names[2] = {"game/wuson.msh", "game/wuson.amh"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    MeshFileReader reader;
    ASSERT_TRUE(reader.open(fixture(names[i]))) << reader.problem();
    // Here the offset is 40, not 28, so the loader must seek to the stored section offset rather
    // than assume the section follows the first header.
    EXPECT_EQ(reader.headers().sectionOffset(), 40u);
    bodies[i] = reader.loadBody();
    ASSERT_TRUE(bodies[i].loaded) << bodies[i].failure;
    EXPECT_EQ(bodies[i].mesh.vertices.size(), 11184u);
    EXPECT_EQ(bodies[i].mesh.polygons.size(), 3732u);
    EXPECT_EQ(bodies[i].mesh.normals.size(), 11184u);
    ASSERT_EQ(bodies[i].mesh.textures.size(), 2u);
    EXPECT_EQ(bodies[i].mesh.textures[1].b, "eyes.tga");
  }
  EXPECT_EQ(bodies[0].mesh.kind, MeshKind::Msh);
  EXPECT_EQ(bodies[1].mesh.kind, MeshKind::Amh);
  // Once the kind is made equal, the two bodies compare equal: the .msh and .amh fixtures hold the
  // same mesh and differ only in kind.
  bodies[1].mesh.kind = MeshKind::Msh;
  EXPECT_EQ(bodies[0].mesh, bodies[1].mesh);
}

// Each case changes a valid file; `valid` is the expected verdict.
struct HeaderCase {
  const char* name;
  // Alters a freshly written sampleMesh file in place before its headers are read.
  void (*change)(Bytes&);
  bool valid;
  const char* problem;  // part of the reason given
};

// Byte 0 is the resource magic, 4 the class id and 20 the section offset. Byte 29 lies in the
// section header's magic and 32 holds the section id. Offset 0 reads the resource header a second
// time as a section, whose id does not match the class. Offset size−28 leaves room for a section
// header, but the bytes there are body bytes. Offset size−27 is one byte short. A 56-byte file
// holds both headers exactly, so 55 bytes is short; 27 bytes cannot hold even the resource header.
const HeaderCase kHeaderCases[] = {
    {"msh as written", [](Bytes&) {}, true, ""},
    {"amh class with amh section",
     [](Bytes& b) {
       patchU32(b, 4, core::class_id::kAMesh);
       patchU32(b, 32, kAmhSectionId);
     },
     true, ""},
    {"msh class with amh section", [](Bytes& b) { patchU32(b, 32, kAmhSectionId); }, false, "does not belong"},
    {"amh class with msh section", [](Bytes& b) { patchU32(b, 4, core::class_id::kAMesh); }, false,
     "does not belong"},
    {"header magic wrong", [](Bytes& b) { b[0] ^= 1; }, false, "no resource header"},
    {"section magic wrong", [](Bytes& b) { b[29] ^= 1; }, false, "no section header"},
    {"palette class", [](Bytes& b) { patchU32(b, 4, core::class_id::kPalette); }, false, "not a mesh"},
    {"section offset 0 reads the mesh header again", [](Bytes& b) { patchU32(b, 20, 0); }, false, "does not belong"},
    {"section offset at the last 28 bytes", [](Bytes& b) { patchU32(b, 20, static_cast<std::uint32_t>(b.size() - 28)); },
     false, "no section header"},
    {"section offset 1 byte short of room", [](Bytes& b) { patchU32(b, 20, static_cast<std::uint32_t>(b.size() - 27)); },
     false, "beyond the end"},
    {"section offset far beyond the end", [](Bytes& b) { patchU32(b, 20, 0xFFFFFFF0u); }, false, "beyond the end"},
    {"file of 55 bytes", [](Bytes& b) { b.resize(55); }, false, "beyond the end"},
    {"file of 56 bytes", [](Bytes& b) { b.resize(56); }, true, ""},
    {"file of 27 bytes", [](Bytes& b) { b.resize(27); }, false, "too short"},
    {"empty file", [](Bytes& b) { b.clear(); }, false, "too short"},
};

// Each case starts from a new file, and both the verdict and the reason are checked.
TEST(MeshValidation, AcceptsOnlyMatchingWholeHeaders) {
  for (const HeaderCase& c : kHeaderCases) {
    SCOPED_TRACE(c.name);
    Bytes file = writeMesh(sampleMesh());
    c.change(file);
    const MeshHeaders headers = readMeshHeaders(file);
    EXPECT_EQ(isValidMesh(headers), c.valid);
    // The expected problem only has to be part of the reason text, so wording around it may
    // change.
    EXPECT_NE(meshHeadersProblem(headers).find(c.problem), std::string::npos) << meshHeadersProblem(headers);
  }
}

TEST(MeshLoader, AllCountsZeroIsA36ByteBody) {
  Mesh empty;
  const Bytes file = writeMesh(empty);
  // An empty body is seven 4-byte counts (28 bytes) plus two 4-byte gap words, giving 36 bytes.
  ASSERT_EQ(file.size(), 56u + 36u);
  const MeshBody body = loadBytes(file);
  EXPECT_TRUE(body.loaded);
  EXPECT_EQ(body.mesh, empty);
}

TEST(MeshLoader, PolygonIndicesAreSigned) {
  Mesh mesh;
  mesh.polygons = {{{0, 1, 2}, 0}};
  Bytes file = writeMesh(mesh);
  // countOffsets(mesh)[1] is the polygon count; 4 bytes further on is the first polygon, whose
  // indices are little-endian 16-bit values.
  const std::size_t at = countOffsets(mesh)[1] + 4;
  file[at + 1] = 0x80;  // first index 0x8000
  file[at + 2] = 0xFF;  // second index 0xFFFF
  file[at + 3] = 0xFF;
  const MeshBody body = loadBytes(file);
  // 0x8000 reads as −32768 and 0xFFFF as −1, so the indices are read as int16. The third index,
  // left untouched, stays 2.
  EXPECT_EQ(body.mesh.polygons[0].index, (std::array<std::int16_t, 3>{-32768, -1, 2}));
}

TEST(MeshLoader, NegativeTextLengthIsEmptyAndConsumesNoBytes) {
  Mesh mesh;
  mesh.textures.resize(1);
  mesh.textures[0].b = "bee";
  Bytes file = writeMesh(mesh);
  // Past the texture count (+4) and the 4-byte lead (+4) is text a's length. If a negative length
  // consumed bytes, text b would be read from the wrong place.
  patchU32(file, countOffsets(mesh)[6] + 8, 0xFFFFFFFB);  // text a: length -5
  const MeshBody body = loadBytes(file);
  ASSERT_TRUE(body.loaded);
  EXPECT_EQ(body.mesh.textures[0].a, "");
  EXPECT_EQ(body.mesh.textures[0].b, "bee");
}

// A file cut anywhere after its headers still loads: what is there reads as
// written, everything after it as zero, so writing the model again gives the
// bytes that were there.
TEST(MeshLoader, FileEndingEarlyReadsAsZeros) {
  const Mesh mesh = sampleMesh();
  const Bytes whole = writeMesh(mesh);
  // Sizes start where both headers are whole and the body is empty, and run up to the full file.
  for (std::size_t size = 2 * kHeaderSize; size <= whole.size(); ++size) {
    SCOPED_TRACE(size);
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    const MeshBody body = loadBytes(cut);
    ASSERT_TRUE(body.loaded) << body.failure;
    const Bytes again = writeMesh(body.mesh);
    // Counts past the cut read as zero, but their fields are still written, so the rewritten file
    // is never shorter than the cut.
    ASSERT_GE(again.size(), size);
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), again.begin()));
    EXPECT_TRUE(std::all_of(again.begin() + static_cast<std::ptrdiff_t>(size), again.end(), [](std::uint8_t b) { return b == 0; }));
  }
}

// Loading stops at the first negative count. Counts before it keep their values, the bad count is
// kept as read, and the counts after it stay zero.
TEST(MeshLoader, NegativeCountFailsAndKeepsTheCountsReadSoFar) {
  const Mesh mesh = sampleMesh();
  const std::vector<std::size_t> offsets = countOffsets(mesh);
  for (const std::int32_t negative : {-1, -2, std::numeric_limits<std::int32_t>::min()})
    for (std::size_t block = 0; block < offsets.size(); ++block) {
      SCOPED_TRACE("count " + std::to_string(negative) + " in block " + std::to_string(block));
      Bytes file = writeMesh(mesh);
      patchU32(file, offsets[block], static_cast<std::uint32_t>(negative));
      const MeshBody body = loadBytes(file);
      EXPECT_FALSE(body.loaded);
      EXPECT_NE(body.failure.find("negative"), std::string::npos) << body.failure;
      const std::array<std::int32_t, 7> counts = countsInOrder(body.counts);
      for (std::size_t i = 0; i < offsets.size(); ++i) {
        // For example, −2 in block 3 (normals) gives {3, 2, 2, −2, 0, 0, 0}.
        const std::int32_t expected = i < block ? kSampleCounts[i] : i == block ? negative : 0;
        EXPECT_EQ(counts[i], expected) << "count " << i;
      }
    }
}

// A count whose records lie beyond the end of the file is taken as zeros up to
// the allowance, and fails beyond it instead of allocating.
TEST(MeshLoader, CountsBeyondTheFileAreBoundedByTheZeroFillLimit) {
  const Mesh mesh = sampleMesh();
  const std::vector<std::size_t> offsets = countOffsets(mesh);
  const std::size_t sizes[] = {kVertexSize, kPolygonSize, kShortTripleSize, kNormalSize, kLongTripleSize, kRecord24Size};
  for (std::size_t block = 0; block < 6; ++block) {
    SCOPED_TRACE(block);
    Bytes file = writeMesh(mesh);
    // 0x7FFFFFFF records lie far beyond the file and exceed the zero-fill allowance.
    patchU32(file, offsets[block], 0x7FFFFFFF);
    MeshBody body = loadBytes(file);
    EXPECT_FALSE(body.loaded);
    EXPECT_NE(body.failure.find("beyond the end"), std::string::npos) << body.failure;

    // The file ends right after the count: exactly the allowance still loads.
    file.resize(offsets[block] + 4);
    // With the file ending just after the count, every record is missing. fits records cost at
    // most kZeroFillLimit bytes, and fits + 1 cost more.
    const auto fits = static_cast<std::uint32_t>(kZeroFillLimit / sizes[block]);
    patchU32(file, offsets[block], fits);
    body = loadBytes(file);
    EXPECT_TRUE(body.loaded) << body.failure;
    patchU32(file, offsets[block], fits + 1);
    EXPECT_FALSE(loadBytes(file).loaded);
  }
}

// The zero-fill limit is an option: a caller may set a smaller one. Only what
// lies beyond the end is charged, whether the file ends right after the count
// or after the vertices it holds.
TEST(MeshLoader, TheZeroFillLimitIsAnOption) {
  const Mesh mesh = sampleMesh();
  const std::size_t vertexCount = countOffsets(mesh)[0];
  // Case 0 cuts the file after the vertex count; case 3 keeps all three sample vertices in the
  // file.
  for (const std::size_t inFile : {std::size_t{0}, mesh.vertices.size()}) {
    SCOPED_TRACE(std::to_string(inFile) + " vertices in the file");
    Bytes file = writeMesh(mesh);
    file.resize(vertexCount + 4 + inFile * kVertexSize);
    // The count is 1000 + inFile, so exactly 1000 vertices are missing whichever case runs.
    patchU32(file, vertexCount, static_cast<std::uint32_t>(1000 + inFile));  // 16,000 bytes beyond the end
    const MeshHeaders headers = readMeshHeaders(file);
    // The default limit is large enough for this.
    EXPECT_TRUE(loadMeshBody(file, headers).loaded);
    // A limit of exactly the missing bytes loads, and one byte less is refused in the check below.
    // Vertices present in the file are not charged.
    const MeshBody loaded = loadMeshBody(file, headers, LoadOptions{1000 * kVertexSize});
    ASSERT_TRUE(loaded.loaded) << loaded.failure;
    EXPECT_EQ(loaded.mesh.vertices.size(), 1000 + inFile);
    EXPECT_EQ(std::vector<Vertex>(loaded.mesh.vertices.begin(), loaded.mesh.vertices.begin() + std::ptrdiff_t(inFile)),
              std::vector<Vertex>(mesh.vertices.begin(), mesh.vertices.begin() + std::ptrdiff_t(inFile)));
    // Vertices past the end read as all-zero fields.
    EXPECT_EQ(loaded.mesh.vertices.back(), (Vertex{0, 0, 0, 0}));
    const MeshBody refused = loadMeshBody(file, headers, LoadOptions{1000 * kVertexSize - 1});
    EXPECT_FALSE(refused.loaded);
    EXPECT_NE(refused.failure.find("beyond the end"), std::string::npos) << refused.failure;
  }
}

TEST(MeshLoader, TextureRecordsBeyondTheFileAreBounded) {
  const Mesh mesh = sampleMesh();
  Bytes file = writeMesh(mesh);
  patchU32(file, countOffsets(mesh)[6], 0x7FFFFFFF);
  const MeshBody body = loadBytes(file);
  EXPECT_FALSE(body.loaded);
  // The texture count is kept in counts even though the load fails.
  EXPECT_EQ(body.counts.textures, 0x7FFFFFFF);
  EXPECT_NE(body.failure.find("beyond the end"), std::string::npos) << body.failure;

  // Right at the allowance: the records in the file, then empty ones.
  file.resize(countOffsets(mesh)[6] + 4);
  // Texture records are charged at sizeof(TextureInfo), the in-memory record size, rather than a
  // size in the file.
  const auto fits = static_cast<std::uint32_t>(kZeroFillLimit / sizeof(TextureInfo));
  patchU32(file, countOffsets(mesh)[6], fits);
  const MeshBody zeros = loadBytes(file);
  EXPECT_TRUE(zeros.loaded) << zeros.failure;
  EXPECT_EQ(zeros.mesh.textures.size(), fits);
  patchU32(file, countOffsets(mesh)[6], fits + 1);
  EXPECT_FALSE(loadBytes(file).loaded);

  Bytes longText = writeMesh(mesh);
  // A text length reaching far past the file's end also makes the load fail.
  patchU32(longText, countOffsets(mesh)[6] + 8, 0x7FFFFFFF);  // text a of the first record
  EXPECT_FALSE(loadBytes(longText).loaded);
}

TEST(MeshLoader, ReaderReportsFilesItCannotUse) {
  testsupport::TempDir dir;
  MeshFileReader reader;
  // A missing file leaves the reader closed, and loadBody on a closed reader reports not loaded.
  EXPECT_FALSE(reader.open(dir / "missing.msh"));
  EXPECT_FALSE(reader.isOpen());
  EXPECT_NE(reader.problem().find("cannot open"), std::string::npos) << reader.problem();
  EXPECT_FALSE(reader.loadBody().loaded);

  EXPECT_FALSE(reader.open(dir.path()));
  EXPECT_NE(reader.problem().find("folder"), std::string::npos) << reader.problem();

  testsupport::writeFile(dir / "text.msh", Bytes{'h', 'e', 'l', 'l', 'o'});
  EXPECT_FALSE(reader.open(dir / "text.msh"));
  // The file was read, so isOpen is true, but open returns false because the headers fail their
  // check.
  EXPECT_TRUE(reader.isOpen());
  EXPECT_NE(reader.problem().find("too short"), std::string::npos) << reader.problem();

  // A valid file loads as often as asked, each time from the section header on.
  testsupport::writeFile(dir / "a.amh", writeMesh(sampleMesh(MeshKind::Amh)));
  // Opening again replaces the earlier failed file.
  ASSERT_TRUE(reader.open(dir / "a.amh"));
  EXPECT_EQ(reader.loadBody().mesh, sampleMesh(MeshKind::Amh));
  EXPECT_EQ(reader.loadBody().mesh, sampleMesh(MeshKind::Amh));
}

// Corrupted copies of a real mesh: loading ends, within bounds, every time.
TEST(MeshLoader, SurvivesCorruptedFiles) {
  const Bytes original = readFile(fixture("game/cube.msh"));
  // A fixed seed makes the 1000 rounds repeat identically on every run.
  std::mt19937 random(1234);
  for (int round = 0; round < 1000; ++round) {
    Bytes file = original;
    // 1 to 4 bytes are overwritten with random values.
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) file[random() % file.size()] = static_cast<std::uint8_t>(random());
    // In about a quarter of the rounds the file is also cut to a random shorter size.
    if (random() % 4 == 0) file.resize(random() % file.size());
    // The headers are not checked for validity, so the body loader meets corrupt headers as well.
    const MeshHeaders headers = readMeshHeaders(file);
    const MeshBody body = loadMeshBody(file, headers);
    if (body.loaded) {
      const std::size_t size = body.mesh.vertices.size() * kVertexSize + body.mesh.polygons.size() * kPolygonSize;
      // Vertex and polygon storage never exceeds the bytes in the file plus the zero-fill
      // allowance.
      EXPECT_LE(size, kZeroFillLimit + file.size());
    }
  }
}

}  // namespace
}  // namespace zen::mesh
