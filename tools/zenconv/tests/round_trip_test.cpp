// The round trip through the program, as a modder runs it: export the demo
// folder and the shared game files, import what came out, and compare with
// the originals. Also the models' hostile cases and the archive's unsafe names.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <utility>

#include "archive/implode.h"
#include "archive/pak_writer.h"
#include "convert/export_run.h"
#include "core/file_kind.h"
#include "images/planar_bitmap.h"
#include "images/planar_bitmap_writer.h"
#include "mesh/mesh_loader.h"
#include "sound/sound_effect.h"
#include "sound/sound_effect_writer.h"
#include "testsupport/fixtures.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace zen::zenconv {
namespace {

// What the export makes of a file's bytes.
core::ExportForm formOf(std::span<const std::uint8_t> bytes) { return core::classifyFile(bytes, "").exportForm(); }


namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::readFile;

// Runs the built zenconv program with `args`. An empty `cwd` is passed on as given.
testsupport::ProgramResult zenconv(const std::vector<std::string>& args, const fs::path& cwd = {}) {
  return testsupport::runProgram(testsupport::program("zenconv"), args, cwd);
}

// The export runs once for the whole suite. SetUpTestSuite builds the demo folder with mkdemo and
// exports it, along with the game fixture when present. Every test then reads the shared `dir` and
// `exported` and imports into folders of its own.
class RoundTrip : public ::testing::Test {
 protected:
  // The static members are created with new here and deleted in TearDownTestSuite, since they
  // outlive each test object.
  static void SetUpTestSuite() {
    dir = new testsupport::TempDir;
    const auto made = testsupport::runProgram(testsupport::program("mkdemo"), {(dir->path() / "demo").string()});
    // The demo folder has to exist before the export below can read it.
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    std::vector<std::string> args = {"export", "-q", "-o", (dir->path() / "out").string(), (dir->path() / "demo").string()};
    // The game fixture is optional; without it, only the demo is exported and checked.
    if (fs::exists(testsupport::fixture("game"))) args.push_back(testsupport::fixture("game").string());
    exported = new testsupport::ProgramResult(zenconv(args));
  }
  static void TearDownTestSuite() {
    delete exported;
    delete dir;
  }

  // Every resource file among the originals, with the folder its exports are in.
  static std::vector<std::pair<fs::path, fs::path>> originals(core::ExportForm kind) {
    // Each original is paired with the output folder mirroring its parent. For example,
    // <dir>/demo/zn/valley.btm pairs with <dir>/out/demo/zn.
    std::vector<std::pair<fs::path, fs::path>> found;
    const auto scan = [&](const fs::path& root) {
      if (!fs::exists(root)) return;
      for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        const Bytes head = readFile(e.path());
        if (formOf(head) != kind) continue;
        // `root.filename()` is the folder the export names after the input root, such as "demo" or
        // "game".
        found.push_back({e.path(), dir->path() / "out" / root.filename() / e.path().parent_path().lexically_relative(root)});
      }
    };
    scan(dir->path() / "demo");
    scan(testsupport::fixture("game"));
    return found;
  }

  // Imports `files` into a fresh folder and returns the bytes of `name` there.
  static Bytes import(const std::vector<std::string>& files, const std::string& name,
                      const std::vector<std::string>& options = {}) {
    // Each import writes into a new folder, back-1, back-2 and so on, so no import can read what
    // an earlier one left.
    const fs::path into = dir->path() / ("back-" + std::to_string(++imports));
    std::vector<std::string> args = {"import", "-o", into.string()};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), files.begin(), files.end());
    const auto r = zenconv(args);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // When the import writes no `name`, the caller gets empty bytes and fails on its own checks.
    return fs::exists(into / name) ? readFile(into / name) : Bytes{};
  }

  static testsupport::TempDir* dir;
  static testsupport::ProgramResult* exported;
  static int imports;
};
testsupport::TempDir* RoundTrip::dir = nullptr;
testsupport::ProgramResult* RoundTrip::exported = nullptr;
int RoundTrip::imports = 0;

// Checks that the shared export finished with exit 0 and no failures. It also checks that a sample
// of outputs exists, covering pictures, planes, palettes, models and copied files, both loose and
// inside archives.
TEST_F(RoundTrip, ExportRunsCleanlyAndEveryArchiveGetsItsFolder) {
  EXPECT_EQ(exported->exitCode, 0) << exported->out << exported->err;
  EXPECT_EQ(exported->out.find("failed: "), std::string::npos) << exported->out;
  // With -q and output not going to a terminal, nothing may reach stderr.
  EXPECT_TRUE(exported->err.empty()) << "no progress bar off a terminal: " << exported->err;
  // Paths under "zn/world" and "zn/mixed" are members of archives in the demo; the others are
  // loose files.
  for (const char* path : {"demo/zn/world/valley.btm.png", "demo/zn/mixed/thumb.btm.png", "demo/zn/mixed/ring.msh.glb", "demo/zn/stored/notes.txt",
                           "demo/zn/valley.btm.plane2.png", "demo/zn/terrain.plt.gpl", "demo/zn/knot.amh.obj",
                           "demo/zn/intro.seq", "demo/setup.dat"})
    EXPECT_TRUE(fs::exists(dir->path() / "out" / path)) << path;
  // A member comes out as its loose copy does.
  EXPECT_EQ(readFile(dir->path() / "out/demo/zn/world/valley.btm.png"), readFile(dir->path() / "out/demo/zn/valley.btm.png"));
}

// Every exported PNG must import back to the same size, planes and colours. When pixels are at
// most two bytes, the file must match byte for byte past the header.
TEST_F(RoundTrip, BitmapsComeBackWithTheSamePixelBlockAndPalette) {
  const auto bitmaps = originals(core::ExportForm::Png);
  ASSERT_GE(bitmaps.size(), 3u);
  for (const auto& [original, folder] : bitmaps) {
    SCOPED_TRACE(original.string());
    const std::string name = original.filename().string();
    const Bytes before = readFile(original);
    const Bytes after = import({(folder / (name + ".png")).string()}, name);
    const auto a = images::readPlanarBitmap(before, images::kConverterReading);
    const auto b = images::readPlanarBitmap(after, images::kConverterReading);
    ASSERT_EQ(b.status, images::ReadStatus::Ok);
    EXPECT_EQ(b.bitmap.header.width, a.bitmap.header.width);
    EXPECT_EQ(b.bitmap.header.height, a.bitmap.header.height);
    EXPECT_EQ(b.bitmap.colourPlane, a.bitmap.colourPlane);
    EXPECT_EQ(b.bitmap.secondPlane, a.bitmap.secondPlane);
    EXPECT_EQ(b.bitmap.colours, a.bitmap.colours);
    // `block` ends where the pixel block ends, which is where the palette table would begin.
    const std::size_t block = images::kBitmapHeaderSize + a.bitmap.header.dataSize;
    // Wider pixels lose bytes on export, so their files cannot match byte for byte.
    if (a.bitmap.header.bytesPerPixel <= 2) {
      // Byte for byte: the pixel block, and the palette table behind it.
      ASSERT_EQ(after.size(), std::min(before.size(), block + (a.bitmap.hasPalette ? images::kPaletteBlockSize : 0)));
      // Bytes from kBitmapHeaderSize to the end of the imported file must equal the original's;
      // the header itself is compared only through the fields checked above.
      EXPECT_TRUE(std::equal(after.begin() + images::kBitmapHeaderSize, after.end(), before.begin() + images::kBitmapHeaderSize));
    }
  }
}

// Each palette's .gpl, with no first-and-second file given, must come back complete and equal in
// all three colours of every entry.
TEST_F(RoundTrip, PalettesComeBackInTheirColours) {
  for (const auto& [original, folder] : originals(core::ExportForm::Palette)) {
    SCOPED_TRACE(original.string());
    const std::string name = original.filename().string();
    const Bytes after = import({(folder / (name + ".gpl")).string()}, name);
    const images::Palette a = images::readPalette(readFile(original)), b = images::readPalette(after);
    // The imported palette must be complete even where the original was cut short.
    ASSERT_TRUE(b.complete);
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
      EXPECT_EQ(images::toRgb(b.entries[i].first), images::toRgb(a.entries[i].first));
      EXPECT_EQ(images::toRgb(b.entries[i].second), images::toRgb(a.entries[i].second));
      EXPECT_EQ(images::toRgb(b.entries[i].third), images::toRgb(a.entries[i].third));
    }
  }
}

// A load failure is recorded with the loader's reason, but the mesh is still returned so the test
// can carry on.
mesh::Mesh loadMesh(const Bytes& file) {
  mesh::MeshBody body = mesh::loadMeshBody(file, mesh::readMeshHeaders(file));
  EXPECT_TRUE(body.loaded) << body.failure;
  return body.mesh;
}

// Every mesh goes back through both its .glb and its .obj. Kind, counts and the four texture texts
// must match, and so must every triangle corner's position and normal.
TEST_F(RoundTrip, MeshesComeBackWithTheSameVerticesTrianglesNormalsAndTextureNames) {
  const auto meshes = originals(core::ExportForm::Models);
  ASSERT_GE(meshes.size(), 3u);
  for (const auto& [original, folder] : meshes) {
    const std::string name = original.filename().string();
    const mesh::Mesh a = loadMesh(readFile(original));
    for (const char* format : {".glb", ".obj"}) {
      SCOPED_TRACE(original.string() + format);
      const mesh::Mesh b = loadMesh(import({(folder / (name + format)).string()}, name));
      EXPECT_EQ(b.kind, a.kind);
      // ASSERT rather than EXPECT: the corner loop indexes both meshes by polygon.
      ASSERT_EQ(b.polygons.size(), a.polygons.size());
      ASSERT_EQ(b.textures.size(), a.textures.size());
      for (std::size_t i = 0; i < a.textures.size(); ++i) {
        EXPECT_EQ(b.textures[i].a, a.textures[i].a);
        EXPECT_EQ(b.textures[i].b, a.textures[i].b);
        EXPECT_EQ(b.textures[i].c, a.textures[i].c);
        EXPECT_EQ(b.textures[i].d, a.textures[i].d);
      }
      // Corner by corner: position and normal as the file holds them (what
      // the standard file cannot hold, such as a normal that is not of unit
      // length, comes back from the rest it carries).
      EXPECT_EQ(b.vertices.size(), a.vertices.size());
      // Mismatches are counted across all corners, so one run reports how many corners differ
      // rather than only the first.
      int mismatches = 0;
      // Corners are compared through each mesh's own polygon indices, so the two meshes need not
      // store their vertices in the same order.
      for (std::size_t t = 0; t < a.polygons.size(); ++t)
        for (int c = 0; c < 3; ++c) {
          const auto& va = a.vertices[a.polygons[t].index[c]];
          const auto& vb = b.vertices[b.polygons[t].index[c]];
          const auto& na = a.normals[a.polygons[t].index[c]];
          const auto& nb = b.normals[b.polygons[t].index[c]];
          if (!(va == vb && na == nb)) ++mismatches;
        }
      EXPECT_EQ(mismatches, 0);
    }
  }
}

// Signal-to-noise ratio in decibels over the samples both spans share. With signal energy 1e6 and
// error energy 100, it is 10 * log10(1e4) = 40 dB.
double snr(std::span<const std::int16_t> want, std::span<const std::int16_t> got) {
  double signal = 0, noise = 0;
  for (std::size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
    signal += double(want[i]) * want[i];
    noise += (double(want[i]) - got[i]) * (double(want[i]) - got[i]);
  }
  // Noise is floored at 1, so identical samples give 10 * log10(signal) instead of dividing by
  // zero.
  return 10 * std::log10(signal / std::max(noise, 1.0));
}

// A sound sent out to WAV and back must lose no more than one extra encoding of the decoded
// samples would. sox, when installed, must read the WAV's rate as 22050.
TEST_F(RoundTrip, SoundsDifferOnlyByOneMoreEncoding) {
  const auto sounds = originals(core::ExportForm::Wav);
  ASSERT_GE(sounds.size(), 1u);
  for (const auto& [original, folder] : sounds) {
    SCOPED_TRACE(original.string());
    const std::string name = original.filename().string();
    const fs::path wavPath = folder / (name + ".wav");
    const auto decoded = sound::decodeSoundEffect(readFile(original));
    const auto again = sound::decodeSoundEffect(import({wavPath.string()}, name));
    // The sample count must survive the trip.
    ASSERT_EQ(again.size(), decoded.size());
    if (decoded.empty()) continue;
    // The exported samples encoded once more, directly: the round trip
    // through the WAV file costs the same, within 1 dB.
    const auto oneMore = sound::decodeSoundEffect(sound::writeSoundEffect(decoded));
    // The import encodes the WAV's samples again, so its quality is measured against a direct
    // re-encode of the same samples, allowing 1 dB either way.
    EXPECT_NEAR(snr(decoded, again), snr(decoded, oneMore), 1.0);
    // A reader that is not the project's takes the WAV file.
    if (!fs::exists("/usr/bin/sox")) {
      std::cout << "sox is not installed (scripts/install-deps): " << wavPath << " not checked with it\n";
      continue;
    }
    // "--i -r" makes sox print only the sample rate.
    const auto info = testsupport::runProgram("/usr/bin/sox", {"--i", "-r", wavPath.string()});
    EXPECT_EQ(info.out, "22050\n") << info.err;
  }
}

// 33000 vertices exceed the 32768 a mesh can index. The import must fail with exit 1, give the
// counts and write no .msh.
TEST(Models, AModelOfMoreVerticesThanAMeshIndexesIsRefused) {
  testsupport::TempDir dir;
  {
    std::ofstream obj(dir / "big.obj");
    // The faces use vertices i, i+1, i+2 for i = 1, 4, ..., 32998: 11000 triangles, the last
    // ending on vertex 33000.
    for (int i = 0; i < 33000; ++i) obj << "v " << i << " " << (i % 7) << " " << (i % 11) << "\n";
    for (int i = 1; i + 2 <= 33000; i += 3) obj << "f " << i << " " << i + 1 << " " << i + 2 << "\n";
  }
  // No input format is named; the import works from the ".obj" file itself.
  const auto r = zenconv({"import", "-o", (dir / "out").string(), (dir / "big.obj").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("the model has at least 33000 vertices; a game mesh can index at most 32768"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir / "out/big.msh"));
}

// OBJ numbers vertices across the whole file, so "f 4 5 6" refers to the second object's vertices.
// Both triangles must index vertices that exist in the one mesh.
TEST(Models, EachMeshOfAModelKeepsItsTrianglesOnItsOwnVertices) {
  // Two objects, each numbering its vertices from its own first one.
  testsupport::TempDir dir;
  {
    std::ofstream obj(dir / "two.obj");
    obj << "o first\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
           "o second\nv 5 5 5\nv 6 5 5\nv 5 6 5\nf 4 5 6\n";
  }
  const auto r = zenconv({"import", "-o", (dir / "out").string(), (dir / "two.obj").string()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // The output takes the input's stem with ".msh".
  const mesh::Mesh m = loadMesh(readFile(dir / "out/two.msh"));
  ASSERT_EQ(m.polygons.size(), 2u);
  std::vector<std::array<float, 3>> corners;
  for (const auto& polygon : m.polygons)
    for (std::int16_t index : polygon.index) {
      ASSERT_GE(index, 0);
      ASSERT_LT(std::size_t(index), m.vertices.size());
      corners.push_back({m.vertices[index].x, m.vertices[index].y, m.vertices[index].z});
    }
  // In the game's frame, as the viewer shows the file: z negated, and the
  // corners in reverse order.
  const std::vector<std::array<float, 3>> expected{{0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {5, 6, -5}, {6, 5, -5}, {5, 5, -5}};
  // The first face (0,0,0), (1,0,0), (0,1,0) comes back reversed as (0,1,0), (1,0,0), (0,0,0). The
  // second face's z of 5 becomes -5.
  EXPECT_EQ(corners, expected);
}

// The PLY header claims 500000000 faces but the body holds one. The import must end in a message
// about the model, not a crash.
TEST(Models, AFileClaimingMillionsOfFacesGivesAMessage) {
  testsupport::TempDir dir;
  {
    std::ofstream ply(dir / "liar.ply");
    ply << "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
           "property float z\nelement face 500000000\nproperty list uchar int vertex_indices\nend_header\n";
    const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    ply.write(reinterpret_cast<const char*>(v), sizeof v);
    // One face in the header's layout: an unsigned char count of 3, then three little-endian
    // 32-bit indices: 0, 1, 2.
    const unsigned char face[13] = {3, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    ply.write(reinterpret_cast<const char*>(face), sizeof face);
  }
  const auto r = zenconv({"import", "-o", (dir / "out").string(), (dir / "liar.ply").string()});
  // A failed import exits with 1.
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  // Refused as corrupt, or stopped at the reader's memory limit: either way a message.
  EXPECT_NE(r.out.find("failed: " + (dir / "liar.ply").string() + ": the model"), std::string::npos) << r.out;
}

// An archive holds four unsafe names, a repeated name and one imploded member. Only the first
// good.btm and packed.btm convert. Five members are reported as failures, and nothing is written
// outside out/x.
TEST(Export, UnsafeAndRepeatedMemberNamesAreSkippedAndReported) {
  testsupport::TempDir dir;
  images::PlanarBitmapImage image{2, 2, Bytes{1, 2, 3, 4}, {}, std::nullopt};
  const Bytes bitmap = images::writePlanarBitmap(image);
  std::vector<archive::PakMember> members;
  // "../evil.btm", "a/b.btm", "" and ".." are the unsafe names. The second "good.btm" repeats the
  // first.
  for (const char* name : {"../evil.btm", "a/b.btm", "", "..", "good.btm", "good.btm"})
    members.push_back(archive::storedMember(name, bitmap));
  // Given as its imploded bytes and original size, this member must be decompressed before it
  // converts.
  archive::PakMember packed{"packed.btm", archive::implode(bitmap, 1024), std::uint32_t(bitmap.size())};
  members.push_back(packed);
  fs::create_directories(dir / "in");
  testsupport::writeFile(dir / "in/x.pak", archive::buildPak(members));

  const auto r = zenconv({"export", "-o", (dir / "out").string(), (dir / "in/x.pak").string()});
  EXPECT_EQ(r.exitCode, 1);
  // 2 converted are the first good.btm and packed.btm; 5 failed are the four unsafe names and the
  // repeat.
  EXPECT_NE(r.out.find("2 converted, 0 copied, 5 failed"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("failed: " + (dir / "in/x.pak").string() + ": ../evil.btm: not exported: the member's name is not a plain file name"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find(": good.btm: not exported: an earlier member has the same name"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(dir / "out/x/good.btm.png"));
  EXPECT_TRUE(fs::exists(dir / "out/x/packed.btm.png"));
  // Neither the output folder nor its parent may receive the "../" member.
  EXPECT_FALSE(fs::exists(dir / "out/evil.btm.png"));
  EXPECT_FALSE(fs::exists(dir / "evil.btm.png"));
  EXPECT_FALSE(fs::exists(dir / "out/x/a"));
}

// A truncated bitmap, a PAK member whose stream is short and a missing input path each fail with
// their reason. A plain text file is still copied, and the run exits with 1.
TEST(Export, FailuresAreListedWithTheirReasonAndSetTheExitStatus) {
  testsupport::TempDir dir;
  images::PlanarBitmapImage image{4, 4, Bytes(16, 9), {}, std::nullopt};
  Bytes cut = images::writePlanarBitmap(image);
  // Five bytes short ends the file inside the pixel block, which export refuses.
  cut.resize(cut.size() - 5);
  fs::create_directories(dir / "in");
  testsupport::writeFile(dir / "in/cut.btm", cut);
  testsupport::writeFile(dir / "in/notes.txt", Bytes{'h', 'i'});
  // An imploded member whose stream ends before its original size.
  Bytes stream = archive::implode(Bytes(5000, 'x'), 4096);
  // Half the stream, while the member below claims 900000 original bytes, so decompression runs
  // out of input.
  stream.resize(stream.size() / 2);
  testsupport::writeFile(dir / "in/short.pak", archive::buildPak({{"long.txt", stream, 900000}}));

  const auto r = zenconv({"export", "-o", (dir / "out").string(), (dir / "in").string(), (dir / "missing").string()});
  EXPECT_EQ(r.exitCode, 1);
  // notes.txt is the one copy; the bitmap, the PAK member and the missing path are the three
  // failures.
  EXPECT_NE(r.out.find("0 converted, 1 copied, 3 failed"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("failed: in/cut.btm: the file ends inside the pixel block"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("failed: in/short.pak: long.txt: the member's stream ends after"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("failed: " + (dir / "missing").string() + ": does not exist"), std::string::npos) << r.out;
  EXPECT_EQ(readFile(dir / "out/in/notes.txt"), (Bytes{'h', 'i'}));
  EXPECT_FALSE(fs::exists(dir / "out/in/cut.btm.png"));
}

// The output folder lies inside the walked folder. The two files must be copied once, with the
// progress bar reaching 2/2, and the new output must not be copied into itself.
TEST(Export, TheProgressBarCountsFilesAndBytesAndTheOutputFolderIsNotWalkedAgain) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "game/sub");
  testsupport::writeFile(dir / "game/a.txt", Bytes(1000, 'a'));
  testsupport::writeFile(dir / "game/sub/b.txt", Bytes(2000, 'b'));
  convert::ExportOptions options;
  options.outputDir = dir / "game/out";  // inside the folder being walked
  options.progress = true;
  options.workers = 2;
  std::ostringstream bar;
  const convert::RunSummary summary = convert::runExport({(dir / "game").string()}, options, bar);
  EXPECT_EQ(summary.copied, 2u);
  EXPECT_TRUE(summary.failures.empty());
  // The full bar is 30 '#' signs. The 3000 bytes copied show as 0.0 MB at one decimal.
  EXPECT_NE(bar.str().find("[##############################] 2/2 files, 0.0/0.0 MB"), std::string::npos) << bar.str();
  EXPECT_EQ(bar.str().back(), '\r');  // the line is cleared at the end
  EXPECT_TRUE(fs::exists(dir / "game/out/game/sub/b.txt"));
  // The walk skips the output folder, so no out/game/out appears.
  EXPECT_FALSE(fs::exists(dir / "game/out/game/out"));
}

// Run as a library: the files done are counted as they finish, and a stop
// set before the run starts no file and says so.
TEST(Export, ALibraryCallerCountsFilesAndCanStopTheRun) {
  // Three 10-byte files, a.txt, b.txt and c.txt, give three copies.
  testsupport::TempDir dir;
  fs::create_directories(dir / "game");
  for (char c : std::string("abc")) testsupport::writeFile(dir / "game" / (std::string(1, c) + ".txt"), Bytes(10, c));
  // Atomics, because the run's workers may read the stop flag and add to the count while it runs.
  std::atomic<bool> stop = false;
  std::atomic<std::uint64_t> done = 0;
  convert::ExportOptions options;
  options.outputDir = dir / "out";
  options.stop = &stop;
  options.filesDone = &done;
  std::ostringstream unused;
  convert::RunSummary summary = convert::runExport({(dir / "game").string()}, options, unused);
  EXPECT_EQ(summary.copied, 3u);
  EXPECT_EQ(done, 3u);
  EXPECT_FALSE(summary.stopped);

  // With stop already set, the second run must copy nothing, report that it stopped, and say so in
  // its summary text.
  stop = true;
  options.outputDir = dir / "out2";
  // A new output folder, so a file found afterwards could only come from this run.
  summary = convert::runExport({(dir / "game").string()}, options, unused);
  EXPECT_TRUE(summary.stopped);
  EXPECT_EQ(summary.copied, 0u);
  EXPECT_FALSE(fs::exists(dir / "out2/game/a.txt"));
  EXPECT_NE(convert::summaryText(summary).find("stopped before the end"), std::string::npos);
}

// The archive's name given to another file while the walk reads its
// directory (an updater, arcpack writing the same name): the workers still
// cut the members from the archive the walk opened.
TEST(Export, WorkersReadTheArchiveTheWalkOpenedThoughItsNameNowHoldsAnother) {
  // b.txt's 200000 bytes make the second member large next to a.txt's 3000, and every byte shows
  // which archive it came from.
  testsupport::TempDir dir;
  const auto pak = [](char fill) {
    return archive::buildPak({archive::storedMember("a.txt", Bytes(3000, fill)),
                              archive::storedMember("b.txt", Bytes(200000, fill))});
  };
  testsupport::writeFile(dir / "world.pak", pak('o'));
  convert::ExportOptions options;
  options.outputDir = dir / "out";
  options.workers = 2;
  // Workers are forced even for this small input, so the members are read by workers and not by
  // the walk.
  options.forceWorkers = true;
  bool replaced = false;
  // The first call to the member filter replaces the file at world.pak with one filled with 'n'.
  // Every member is still chosen.
  options.chosenMembers = [&](const archive::PakEntry&) {
    // std::exchange returns false only on the first call, so the archive is replaced exactly once.
    if (!std::exchange(replaced, true)) testsupport::replaceFile(dir / "world.pak", pak('n'));
    return true;
  };
  std::ostringstream unused;
  const convert::RunSummary summary = convert::runExport({(dir / "world.pak").string()}, options, unused);
  EXPECT_TRUE(summary.failures.empty()) << convert::summaryText(summary);
  EXPECT_TRUE(readFile(dir / "out/world/a.txt") == Bytes(3000, 'o'));
  EXPECT_TRUE(readFile(dir / "out/world/b.txt") == Bytes(200000, 'o'));
}

// --help exits with 0 and shows both directions and examples. No arguments, or any wrong line,
// exits with 2 and prints a "zenconv: " message to stderr.
TEST(CommandLine, UsageShowsBothDirectionsAndWrongLinesExitWithTwo) {
  const auto help = zenconv({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("zenconv export [-o DIR]"), std::string::npos);
  EXPECT_NE(help.out.find("zenconv import [-o DIR | --into ARCHIVE]"), std::string::npos);
  EXPECT_NE(help.out.find("examples:"), std::string::npos);
  // -q is taken by both directions.
  testsupport::TempDir dir;
  // -q is accepted by import as well as export.
  EXPECT_EQ(zenconv({"import", "-q", "-o", (dir / "out").string(), testsupport::fixture("game/cube.x").string()}).exitCode, 0);
  const auto none = zenconv({});
  EXPECT_EQ(none.exitCode, 2);
  // With no arguments, the usage goes to stderr and is the same text --help prints to stdout.
  EXPECT_EQ(none.err, help.out);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"unpack", "x"}, {"export"}, {"export", "-o"}, {"export", "--dither", "x"},
           {"export", "-j", "0", "x"}, {"import", "--palette", "/nonexistent.plt", "x.png"},
           {"import", "--into"}, {"import", "-o", "out", "--into", "a.pak", "x.png"}, {"export", "--into", "a.pak", "x"}}) {
    const auto r = zenconv(args);
    EXPECT_EQ(r.exitCode, 2) << args[0];
    // rfind with position 0 matches only at the start, so this checks that stderr begins with
    // "zenconv: ".
    EXPECT_EQ(r.err.rfind("zenconv: ", 0), 0u) << r.err;
  }
}

}  // namespace
}  // namespace zen::zenconv
