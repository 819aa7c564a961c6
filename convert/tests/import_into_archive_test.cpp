// Export, edit, import straight into the archive: exactly what was edited
// changes, a picture that lost what export put in it takes it from its
// member, and a failure leaves the archive as it was.

#include <gtest/gtest.h>

#include <map>

#include "archive/member_decoding.h"
#include "archive/pak_directory.h"
#include "images/bitmap_rest.h"
#include "images/planar_bitmap.h"
#include "images/png_image.h"
#include "testsupport/fixtures.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace zen::convert {
namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::readFile;

struct Member {
  archive::PakEntry entry;
  Bytes packed;
  Bytes decoded;
};

std::map<std::string, Member> members(const fs::path& path) {
  const auto directory = archive::readPakDirectory(path.string());
  EXPECT_TRUE(directory);
  std::map<std::string, Member> all;
  if (!directory) return all;
  const Bytes file = readFile(path);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  for (const auto& e : directory->entries) {
    Member m{e, Bytes(file.begin() + e.offset, file.begin() + e.offset + e.packedSize), {}};
    archive::decodeMember(in.get(), file.size(), e, [&](auto block) {
      m.decoded.insert(m.decoded.end(), block.begin(), block.end());
      return true;
    });
    all[e.name] = std::move(m);
  }
  return all;
}

class ImportIntoArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto made = testsupport::runProgram(testsupport::program("mkdemo"), {(dir / "demo").string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ASSERT_EQ(std::filesystem::copy_file(dir / "demo/zn/world.pak", archive()), true);
    const auto exported = zenconv({"export", "-q", "-o", (dir / "work").string(), archive().string()});
    ASSERT_EQ(exported.exitCode, 0) << exported.out << exported.err;
    before = members(archive());
  }
  testsupport::ProgramResult zenconv(const std::vector<std::string>& args) {
    return testsupport::runProgram(testsupport::program("zenconv"), args, dir.path());
  }
  fs::path archive() const { return dir / "world.pak"; }
  fs::path exported(const std::string& name) const { return dir / "work/world" / name; }

  images::PngPicture valley() const {
    images::PngReadResult read = images::decodePng(readFile(exported("valley.btm.png")));
    EXPECT_TRUE(read.ok) << read.error;
    return read.picture;
  }
  void saveValley(const images::PngPicture& picture) const {
    testsupport::writeFile(exported("valley.btm.png"), images::encodePng(picture));
  }
  // The members whose packed bytes are not those they had.
  std::vector<std::string> changedMembers() {
    std::vector<std::string> changed;
    const auto after = members(archive());
    for (const auto& [name, m] : after)
      if (!before.contains(name) || before[name].packed != m.packed) changed.push_back(name);
    return changed;
  }
  // Where byte `index` of a pixel's colour plane lies in the bitmap file.
  std::size_t colourByte(std::size_t pixel) const {
    const auto header = images::readBitmapHeader(before.at("valley.btm").decoded);
    return images::kBitmapHeaderSize + pixel * images::pixelStepOf(header.bytesPerPixel);
  }

  testsupport::TempDir dir;
  std::map<std::string, Member> before;
};

// The whole exported folder goes back; only the edited picture changes, by
// exactly its pixel.
TEST_F(ImportIntoArchive, OnePixelEditedChangesOneMemberByThatPixel) {
  images::PngPicture picture = valley();
  const std::size_t pixel = 5 * picture.width + 10;
  picture.pixels[pixel] ^= 0x01;
  saveValley(picture);

  const auto run = zenconv({"import", "--into", archive().string(), (dir / "work/world").string()});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("replaced valley.btm from "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1 members changed, 6 unchanged"), std::string::npos) << run.out;
  EXPECT_EQ(changedMembers(), std::vector<std::string>{"valley.btm"});

  Bytes expected = before["valley.btm"].decoded;
  expected[colourByte(pixel)] ^= 0x01;
  EXPECT_EQ(members(archive())["valley.btm"].decoded, expected);

  // Imported again: nothing left to change.
  const auto again = zenconv({"import", "--into", archive().string(), (dir / "work/world").string()});
  EXPECT_NE(again.out.find("nothing changed"), std::string::npos) << again.out;
}

// An editor that drops the private chunks, saves in full colour and leaves
// the plane picture out: the member gives back what is missing, so the same
// pixels give the very same file, and one colour of the palette changes one
// byte. A colour the palette lacks refuses the picture and changes nothing.
TEST_F(ImportIntoArchive, APictureThatLostWhatExportPutInItTakesItFromTheMember) {
  const images::PngPicture indexed = valley();
  images::PngPicture rgb{images::PngKind::Rgb, indexed.width, indexed.height, {}, {}, {}, {}};
  for (std::uint8_t index : indexed.pixels) {
    const core::Rgb c = indexed.palette[index];
    rgb.pixels.insert(rgb.pixels.end(), {c.r, c.g, c.b});
  }
  fs::remove(exported("valley.btm.plane2.png"));
  const std::string png = exported("valley.btm.png").string();

  saveValley(rgb);
  auto run = zenconv({"import", "--into", archive().string(), png});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(changedMembers(), std::vector<std::string>{});

  images::PngPicture edited = rgb;
  const std::size_t pixel = 7;
  const std::uint8_t otherIndex = static_cast<std::uint8_t>(indexed.pixels[pixel] == 3 ? 4 : 3);
  const core::Rgb other = indexed.palette[otherIndex];
  // The first index of that colour is the one that comes back.
  std::uint8_t firstIndex = 0;
  while (!(indexed.palette[firstIndex] == other)) ++firstIndex;
  edited.pixels[3 * pixel] = other.r;
  edited.pixels[3 * pixel + 1] = other.g;
  edited.pixels[3 * pixel + 2] = other.b;
  saveValley(edited);
  run = zenconv({"import", "--into", archive().string(), png});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  Bytes expected = before["valley.btm"].decoded;
  expected[colourByte(pixel)] = firstIndex;
  EXPECT_EQ(members(archive())["valley.btm"].decoded, expected);

  const Bytes edited1 = readFile(archive());
  images::PngPicture outside = rgb;
  outside.pixels[0] = 1, outside.pixels[1] = 2, outside.pixels[2] = 254;  // no palette colour of the valley
  saveValley(outside);
  run = zenconv({"import", "--into", archive().string(), png});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("1 pixels have colours that the palette of the bitmap it replaces does not hold"),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("nothing written, the archive is as it was"), std::string::npos) << run.out;
  EXPECT_EQ(readFile(archive()), edited1);
}

// Any file that fails leaves the whole archive as it was, the good edits too.
TEST_F(ImportIntoArchive, AFailureWritesNothing) {
  images::PngPicture picture = valley();
  picture.pixels[0] ^= 0x01;
  saveValley(picture);
  testsupport::writeText(exported("tune.sfx.wav"), "RIFF but not a wave");
  const Bytes old = readFile(archive());
  const auto run = zenconv({"import", "--into", archive().string(), (dir / "work/world").string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("failed: " + exported("tune.sfx.wav").string()), std::string::npos) << run.out;
  EXPECT_EQ(readFile(archive()), old);
}

// Of a mesh's glTF and OBJ the one saved last is taken (never a collision);
// a file new in the folder is added as it is; without --into the folder
// comes back as game files.
TEST_F(ImportIntoArchive, TheFileSavedLastIsTakenAndNewFilesAreAdded) {
  const auto later = fs::last_write_time(exported("knot.msh.glb")) + std::chrono::seconds(5);
  fs::last_write_time(exported("knot.msh.obj"), later);
  testsupport::writeText(exported("credits.txt"), "made by the modders\n");
  auto run = zenconv({"import", "--into", archive().string(), (dir / "work/world").string()});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("note: " + exported("knot.msh.glb").string() + ": passed over: knot.msh.obj of knot.msh was saved later"),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("added credits.txt from "), std::string::npos) << run.out;
  EXPECT_EQ(changedMembers(), std::vector<std::string>{"credits.txt"});

  run = zenconv({"import", "-o", (dir / "back").string(), (dir / "work/world").string()});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  for (const char* name : {"valley.btm", "terrain.plt", "knot.msh", "readme.txt", "intro.seq", "credits.txt"})
    EXPECT_TRUE(fs::exists(dir / "back" / name)) << name;
  EXPECT_EQ(readFile(dir / "back/intro.seq"), before["intro.seq"].decoded);
  EXPECT_EQ(readFile(dir / "back/valley.btm"), before["valley.btm"].decoded);
}

}  // namespace
}  // namespace zen::convert
