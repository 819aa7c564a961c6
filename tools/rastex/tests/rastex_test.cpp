// rastex as a user runs it: outputs beside the input, messages, exit statuses.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "images/palette.h"
#include "images/planar_bitmap.h"
#include "images/tests/bitmap_bytes.h"
#include "testsupport/fixtures.h"
#include "testsupport/output_cases.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace zen::rastex {
namespace {

namespace fs = std::filesystem;
using images::testing::RawBitmap;
using images::testing::rawBitmap;
using images::testing::rawPaletteBlock;
using testsupport::Bytes;
using testsupport::readFile;
using testsupport::runProgram;

// This must match byte for byte what run returns for a wrong argument count.
const char kUsage[] = "RASTEX 1.00\n[USAGE] : rastex.exe filename\n\n";

// Runs rastex in the temporary folder, so relative input names resolve there.
testsupport::ProgramResult rastex(const testsupport::TempDir& dir, const std::vector<std::string>& args) {
  return runProgram(testsupport::program("rastex"), args, dir.path());
}

// The 18-byte header rastex writes for `width` x `height`, then `pixels` (B, G, R each).
Bytes tga(std::uint16_t width, std::uint16_t height, const Bytes& pixels) {
  // Byte 2 is the image type (2 for uncompressed true colour). Width and height are little-endian
  // at bytes 12..15, followed by 24 bits per pixel and descriptor 0x20 (top-left origin). Width
  // 320, for example, becomes 0x40, 0x01.
  Bytes out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
               static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8), 24, 0x20};
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

class RastexFixtureTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RastexFixtureTest, WritesExactlyThePicturesBesideTheInput) {
  const std::string name = GetParam();
  testsupport::TempDir dir;
  fs::copy_file(testsupport::fixture("game/" + name), dir / name);
  const auto result = rastex(dir, {name});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(readFile(dir / (name + ".tga")), readFile(testsupport::fixture("game/" + name + ".tga")));
  const fs::path second = testsupport::fixture("game/" + name + "v.tga");
  // A grey picture must be written exactly when the fixture folder holds the expected one.
  if (fs::exists(second))
    EXPECT_EQ(readFile(dir / (name + "v.tga")), readFile(second));
  else
    EXPECT_FALSE(fs::exists(dir / (name + "v.tga")));
}

// Each case is named after the part of its file name before the first dot, such as "rose".
INSTANTIATE_TEST_SUITE_P(Game, RastexFixtureTest, ::testing::Values("rose.btm", "plasma.btm", "grey.btm", "odd.btm"),
                         [](const auto& info) { return info.param.substr(0, info.param.find('.')); });

struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  std::string output;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RastexRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// The directory's entry count is compared before and after the run, so a refusal must create no
// file, not even a temporary one.
TEST_P(RastexRefusalTest, PrintsTheMessageAndTouchesNothing) {
  testsupport::TempDir dir;
  // The inputs are an empty file, a palette-only file, and a valid 1 × 1 bitmap used by the
  // two-argument case.
  testsupport::writeFile(dir / "empty.btm", {});
  testsupport::writeFile(dir / "palette.btm", images::writePalette({}));
  testsupport::writeFile(dir / "a.btm", rawBitmap({.formatCode = 8, .width = 1, .height = 1, .dataSize = 1, .pixels = {1}}));
  const auto before = fs::directory_iterator(dir.path());
  const std::size_t filesBefore = std::distance(fs::begin(before), fs::end(before));

  const auto result = rastex(dir, GetParam().args);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, GetParam().output);
  const auto after = fs::directory_iterator(dir.path());
  EXPECT_EQ(std::size_t(std::distance(fs::begin(after), fs::end(after))), filesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RastexRefusalTest,
    ::testing::Values(RefusalCase{"NoArgument", {}, kUsage}, RefusalCase{"TwoArguments", {"a.btm", "a.btm"}, kUsage},
                      RefusalCase{"Missing", {"missing.btm"}, "File not found!\n"},
                      RefusalCase{"Folder", {"."}, "File not found!\n"},
                      RefusalCase{"EmptyFile", {"empty.btm"}, "Invalid format!\n"},
                      RefusalCase{"PaletteFile", {"palette.btm"}, "Invalid format!\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Rastex, PixelCountFollowsTheDataSizeAndTheHeaderKeepsTheLow16Bits) {
  testsupport::TempDir dir;
  // Width 65537 and height 1, but 3 pixels in the block.
  testsupport::writeFile(dir / "w.btm", rawBitmap({.width = 65537, .height = 0x10002, .dataSize = 3,
                                                   .pixels = {0, 1, 2}, .tail = rawPaletteBlock([](std::uint32_t i) {
                                                     return 0x00010203u * i;
                                                   })}));
  ASSERT_EQ(rastex(dir, {"w.btm"}).exitCode, 0);
  EXPECT_EQ(readFile(dir / "w.btm.tga"), tga(1, 2, {0, 0, 0, 1, 2, 3, 2, 4, 6}));
  // One byte per pixel writes no grey picture.
  EXPECT_FALSE(fs::exists(dir / "w.btmv.tga"));
}

TEST(Rastex, OneBytePixelsLeaveAnExistingSecondPlanePictureAlone) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "g.btm", rawBitmap({.formatCode = 8, .width = 2, .height = 1, .dataSize = 2, .pixels = {9, 200}}));
  testsupport::writeFile(dir / "g.btm.tga", Bytes(1000, 0xAA));  // replaced
  testsupport::writeFile(dir / "g.btmv.tga", {1, 2, 3});         // not touched
  ASSERT_EQ(rastex(dir, {"g.btm"}).exitCode, 0);
  // With format code 8 and one byte per pixel, each value is written as equal B, G and R bytes: 9
  // gives 9, 9, 9.
  EXPECT_EQ(readFile(dir / "g.btm.tga"), tga(2, 1, {9, 9, 9, 200, 200, 200}));
  EXPECT_EQ(readFile(dir / "g.btmv.tga"), (Bytes{1, 2, 3}));
}

TEST(Rastex, GreyPictureOfTwoBytesPerPixelSeparatesThePlanes) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "g.btm", rawBitmap({.formatCode = 8, .width = 2, .height = 1, .bytesPerPixel = 2,
                                                   .dataSize = 4, .pixels = {10, 250, 20, 240}}));
  ASSERT_EQ(rastex(dir, {"g.btm"}).exitCode, 0);
  EXPECT_EQ(readFile(dir / "g.btm.tga"), tga(2, 1, {10, 10, 10, 20, 20, 20}));
  EXPECT_EQ(readFile(dir / "g.btmv.tga"), tga(2, 1, {250, 250, 250, 240, 240, 240}));
}

TEST(Rastex, DamagedPaletteAndPixelBlock) {
  testsupport::TempDir dir;
  // No palette block although the format code asks for one: black pixels.
  testsupport::writeFile(dir / "n.btm", rawBitmap({.width = 2, .height = 1, .dataSize = 2, .pixels = {5, 6}}));
  ASSERT_EQ(rastex(dir, {"n.btm"}).exitCode, 0);
  // Two pixels of three zero bytes each.
  EXPECT_EQ(readFile(dir / "n.btm.tga"), tga(2, 1, Bytes(6, 0)));

  // A data size of 4 GiB with 5 bytes behind the header: the two whole pixels there, in black.
  testsupport::writeFile(dir / "t.btm", rawBitmap({.width = 2, .height = 1, .bytesPerPixel = 2,
                                                   .dataSize = 0xFFFFFFFF, .pixels = {1, 100, 2, 101, 3}}));
  const auto result = rastex(dir, {"t.btm"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(readFile(dir / "t.btm.tga"), tga(2, 1, Bytes(6, 0)));
  // Of the five bytes, the whole pixels (1, 100) and (2, 101) are used and the lone 3 is dropped.
  // Without a palette the colours are black, while the second plane keeps 100 and 101.
  EXPECT_EQ(readFile(dir / "t.btmv.tga"), tga(2, 1, {100, 100, 100, 101, 101, 101}));
}

// The pictures take their names only when complete; a folder in the way is
// a failure with the system's reason, and what was there stays.
TEST(Rastex, OutputThatCannotBeWrittenIsReportedAsAFailure) {
  testsupport::TempDir dir;
  // Two bytes per pixel make rastex write both pictures, so each of the two can be the one
  // blocked.
  const Bytes twoBytes = rawBitmap({.formatCode = 8, .width = 1, .height = 1, .bytesPerPixel = 2, .dataSize = 2, .pixels = {1, 2}});
  testsupport::writeFile(dir / "a.btm", twoBytes);
  testsupport::writeFile(dir / "b.btm", twoBytes);
  fs::create_directory(dir / "a.btm.tga");   // the colour picture cannot take its name
  fs::create_directory(dir / "b.btmv.tga");  // the second-plane picture cannot

  auto result = rastex(dir, {"a.btm"});
  EXPECT_EQ(result.exitCode, 1);
  // The colour picture fails when it takes its name, so its folder stays empty and the grey
  // picture never gets its name either.
  EXPECT_EQ(result.out, std::string("Cannot write a.btm.tga: ") + std::strerror(EISDIR) + "\n");
  EXPECT_FALSE(fs::exists(dir / "a.btmv.tga"));
  EXPECT_TRUE(fs::is_empty(dir / "a.btm.tga"));

  result = rastex(dir, {"b.btm"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, std::string("Cannot write b.btmv.tga: ") + std::strerror(EISDIR) + "\n");
  EXPECT_TRUE(fs::is_empty(dir / "b.btmv.tga"));
  // No leftover entry whose name starts with ".zt" may remain after either failure.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".zt")) << entry.path();
}

TEST(Rastex, AnInputTheSystemRefusesIsNamedWithTheReason) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "locked.btm", rawBitmap({.formatCode = 8, .width = 1, .height = 1, .dataSize = 1, .pixels = {1}}));
  // With no permissions at all, opening fails with EACCES rather than ENOENT.
  fs::permissions(dir / "locked.btm", fs::perms::none);
  testsupport::RunOptions options;
  options.cwd = dir.path();
  // Root ignores the permissions, so under root the folder is opened to everyone and the program
  // runs as user 65534 instead.
  if (::geteuid() == 0) {
    fs::permissions(dir.path(), fs::perms::all);
    options.user = 65534;  // root reads any file; a plain user does not
  }
  const auto result = runProgram(testsupport::program("rastex"), {"locked.btm"}, options);
  EXPECT_EQ(result.exitCode, 1);
  // A refusal other than ENOENT names the input and the system's reason instead of "File not
  // found!".
  EXPECT_EQ(result.out, std::string("Cannot open locked.btm: ") + std::strerror(EACCES) + "\n");
}

TEST(RastexOutput, NamesInTheWayAndFoldersThatCannotTakeTheFile) {
  // 200 × 200 pixels of two bytes each make 80000 bytes, matching the data size.
  RawBitmap bitmap{.width = 200, .height = 200, .bytesPerPixel = 2, .dataSize = 80000};
  for (int i = 0; i < 80000; ++i) bitmap.pixels.push_back(static_cast<std::uint8_t>(i * 13));
  bitmap.tail = rawPaletteBlock([](std::uint32_t i) { return 0x00030201u * i; });
  const Bytes bytes = rawBitmap(bitmap);
  // The output cases run once for each of the two pictures.
  for (const char* output : {"p.btm.tga", "p.btmv.tga"})
    testsupport::runOutputCases({"rastex", {"p.btm"}, output,
                                 [&](const fs::path& work) { testsupport::writeFile(work / "p.btm", bytes); }, 0, {1}});
}

TEST(Rastex, LongPaths) {
  testsupport::TempDir dir;
  const Bytes bitmap = rawBitmap({.formatCode = 8, .width = 1, .height = 1, .dataSize = 1, .pixels = {7}});
  // A path of over 300 characters in folders of ordinary length: converted.
  fs::path folder;
  // Six folders of 60 characters plus separators, with deep.btm appended, give a path of over 370
  // characters.
  for (int i = 0; i < 6; ++i) folder /= std::string(60, char('a' + i));
  fs::create_directories(dir / folder.string());
  const std::string input = (folder / "deep.btm").string();
  testsupport::writeFile(dir / input, bitmap);
  auto result = rastex(dir, {input});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(readFile(dir / (input + ".tga")), tga(1, 1, {7, 7, 7}));

  // A file name that the file system takes but whose output name is one too long.
  const std::string name = std::string(251, 'n') + ".btm";  // 255 characters
  testsupport::writeFile(dir / name, bitmap);
  result = rastex(dir, {name});
  EXPECT_EQ(result.exitCode, 1);
  // The failure comes when the 259-character output name is taken, so it reads "Cannot write", not
  // "Cannot create".
  EXPECT_EQ(result.out, "Cannot write " + name + ".tga: " + std::strerror(ENAMETOOLONG) + "\n");
}

}  // namespace
}  // namespace zen::rastex
