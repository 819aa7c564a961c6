// The demo folder as the explorer and the console tools will meet it: every
// archive extracts with arcex to the loose copies, and every file is what its
// name promises.

#include <gtest/gtest.h>

#include "archive/pak_directory.h"
#include "core/little_endian.h"
#include "core/resource_header.h"
#include "images/planar_bitmap.h"
#include "mesh/mesh_format.h"
#include "mesh/mesh_loader.h"
#include "sound/sound_effect.h"
#include "testsupport/fixtures.h"
#include "testsupport/output_cases.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace zen::mkdemo {
namespace {

using testsupport::Bytes;
using testsupport::readFile;

// The suite runs mkdemo once for all tests. SetUpTestSuite writes into a fresh temporary folder
// and keeps the program's result, every test inspects that one folder, and TearDownTestSuite
// deletes it.
class Mkdemo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new testsupport::TempDir;
    // The demo subfolder does not exist beforehand, so mkdemo must create it.
    result = testsupport::runProgram(testsupport::program("mkdemo"), {(dir->path() / "demo").string()});
  }
  static void TearDownTestSuite() { delete dir; }
  static std::filesystem::path demo(const std::string& relative) { return dir->path() / "demo" / relative; }

  // The members of `archive` as arcex extracts them, by name.
  static std::map<std::string, Bytes> extract(const std::string& archive) {
    // Each archive extracts into its own x-<archive> folder, so members of different archives
    // never mix.
    const auto out = dir->path() / ("x-" + archive);
    std::filesystem::create_directories(out);
    const auto r = testsupport::runProgram(testsupport::program("arcex"), {"-e", demo("zn/" + archive).string()}, out);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    // The output must not contain "not extracted", so every member of the archive has been written
    // out.
    EXPECT_EQ(r.out.find("not extracted"), std::string::npos) << r.out;
    std::map<std::string, Bytes> members;
    for (const auto& e : std::filesystem::directory_iterator(out)) members[e.path().filename()] = readFile(e.path());
    return members;
  }

  static inline testsupport::TempDir* dir = nullptr;
  static inline testsupport::ProgramResult result;
};

// Reads bytes 4..7 as a little-endian class id; any file shorter than 8 bytes gives 0.
std::uint32_t classOf(const Bytes& file) { return file.size() >= 8 ? core::readU32le(&file[4]) : 0; }
// A file counts as a resource when its first four bytes equal kResourceMagic and it is at least 8
// bytes long.
bool isResource(const Bytes& file) { return file.size() >= 8 && core::readU32le(file.data()) == core::kResourceMagic; }

TEST_F(Mkdemo, WritesTheFolderQuietly) {
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out + result.err, "");
  // Running with no argument must exit 1.
  EXPECT_EQ(testsupport::runProgram(testsupport::program("mkdemo"), {}).exitCode, 1);
}

TEST_F(Mkdemo, ArchivesHoldImplodedMembersOfEveryDictionaryAndStoredOnes) {
  std::set<int> dictionaries;
  int stored = 0;
  for (const char* name : {"world.pak", "mixed.pak", "stored.pak"}) {
    const auto directory = archive::readPakDirectory(demo(std::string("zn/") + name).string());
    ASSERT_TRUE(directory) << name;
    const Bytes file = readFile(demo(std::string("zn/") + name));
    for (const auto& e : directory->entries) {
      if (e.isStored()) ++stored;
      else dictionaries.insert(file[e.offset + 1]);
    }
  }
  EXPECT_EQ(dictionaries, (std::set<int>{4, 5, 6}));
  EXPECT_GE(stored, 3);
}

TEST_F(Mkdemo, MembersEqualTheLooseCopiesAndReadBack) {
  const auto world = extract("world.pak");
  // Each listed member must match its loose copy under zn, and readme.txt must match the copy at
  // the top of the folder.
  for (const char* name : {"valley.btm", "terrain.plt", "knot.msh", "knot.amh", "tune.sfx", "intro.seq"})
    EXPECT_EQ(world.at(name), readFile(demo(std::string("zn/") + name))) << name;
  EXPECT_EQ(world.at("readme.txt"), readFile(demo("readme.txt")));

  const auto valley = images::readPlanarBitmap(world.at("valley.btm"), images::kExplorerReading);
  ASSERT_EQ(valley.status, images::ReadStatus::Ok);
  EXPECT_TRUE(valley.bitmap.hasPalette);
  EXPECT_EQ(valley.bitmap.header.width, 320u);
  EXPECT_EQ(valley.bitmap.secondPlane.size(), 320u * 200u);
  // More than 40 distinct palette indices means the shading spread the pixels over many shades.
  EXPECT_GT(std::set<std::uint8_t>(valley.bitmap.colourPlane.begin(), valley.bitmap.colourPlane.end()).size(), 40u)
      << "a shaded landscape uses many colours";

  for (const char* name : {"knot.msh", "knot.amh"}) {
    const Bytes& file = world.at(name);
    const auto headers = mesh::readMeshHeaders(file);
    const auto body = mesh::loadMeshBody(file, headers);
    ASSERT_TRUE(body.loaded) << name << ": " << body.failure;
    EXPECT_EQ(body.mesh.textures.size(), 2u);
    EXPECT_EQ(body.mesh.normals.size(), body.mesh.vertices.size());
    // Two triangles per vertex follows from torusKnot emitting two triangles for every ring and
    // side.
    EXPECT_EQ(body.mesh.polygons.size(), 2 * body.mesh.vertices.size());
  }
  EXPECT_EQ(classOf(world.at("knot.amh")), core::class_id::kAMesh);

  const Bytes& sfx = world.at("tune.sfx");
  EXPECT_GT(sound::frameCount(sfx.size()), 100u);
  // At a sample rate of 22050, more than 22050 samples is more than a second of sound.
  EXPECT_GT(sound::decodeSoundEffect(sfx).size(), 22050u) << "more than a second of sound";

  const auto mixed = extract("mixed.pak");
  EXPECT_EQ(mixed.size(), 3u);
  const auto stored = extract("stored.pak");
  const auto altitude = images::readPlanarBitmap(stored.at("altitude.btm"), images::kExplorerReading);
  ASSERT_EQ(altitude.status, images::ReadStatus::Ok);
  EXPECT_FALSE(altitude.bitmap.hasPalette);
  // A picture with format code 8 has no palette.
  EXPECT_EQ(altitude.bitmap.header.formatCode, 8u);
  EXPECT_TRUE(stored.at("empty.dat").empty());
}

TEST_F(Mkdemo, FilesTheExplorerKnowsOnlyInPartOrNotAtAll) {
  const Bytes sequence = readFile(demo("zn/intro.seq"));
  ASSERT_TRUE(isResource(sequence));
  const core::ResourceClass* row = core::findClass(classOf(sequence));
  ASSERT_NE(row, nullptr);
  // intro.seq has a known class with no handler, mystery.res has a resource header but an unknown
  // class, and setup.dat is not a resource at all.
  EXPECT_EQ(row->handler, core::HandlerClass::None);

  const Bytes mystery = readFile(demo("zn/mystery.res"));
  EXPECT_TRUE(isResource(mystery));
  EXPECT_EQ(core::findClass(classOf(mystery)), nullptr);

  EXPECT_FALSE(isResource(readFile(demo("setup.dat"))));
}

TEST_F(Mkdemo, StandardPicturesAndSound) {
  const Bytes bmp = readFile(demo("pictures/valley.bmp"));
  EXPECT_EQ(std::string(bmp.begin(), bmp.begin() + 2), "BM");
  const Bytes jpg = readFile(demo("pictures/valley.jpg"));
  EXPECT_EQ(Bytes(jpg.begin(), jpg.begin() + 3), (Bytes{0xFF, 0xD8, 0xFF}));
  const Bytes tga = readFile(demo("pictures/valley.tga"));
  // An 18-byte header plus 320 × 200 pixels of 3 bytes each gives 192018 bytes.
  EXPECT_EQ(tga.size(), 18u + 320 * 200 * 3);
  EXPECT_EQ(tga[2], 2) << "uncompressed true colour";
  const Bytes wav = readFile(demo("sounds/tune.wav"));
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
}

// The demo's text is the output in the way; its folder is the one made
// read-only or full.
TEST(MkdemoOutput, NamesInTheWayAndFoldersThatCannotTakeTheFile) {
  // Each case's work folder gets an empty demo folder first, so mkdemo writes its readme.txt into
  // a folder that already exists.
  testsupport::runOutputCases({"mkdemo", {"demo"}, "demo/readme.txt",
                               [](const std::filesystem::path& work) { std::filesystem::create_directory(work / "demo"); },
                               0, {1}});
}

}  // namespace
}  // namespace zen::mkdemo
