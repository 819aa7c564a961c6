/*
 * Tests CTGAFile: Initialize reads a file's header and reports whether the picture is one it
 * handles, Information formats that header, and Show paints the picture into a core picture.
 * Expected pictures come from the PPM fixture's independent decode or from bytes built with rawTga
 * and written to a TempDir. The cases cover row order taken from the descriptor, colour or grey
 * chosen by depth alone, the 4-byte row pitch, skipped colour maps, the allocation limit, pictures
 * that cannot be built, repainting after the file changes, the unsupported-depth message and a
 * file written by writeTga.
 */
#include "images/tga_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "images/tests/reference_pictures.h"
#include "images/tests/tga_bytes.h"
#include "images/tga_writer.h"
#include "testsupport/fixtures.h"
#include "testsupport/port_fakes.h"
#include "testsupport/temp_dir.h"

namespace zen::images {
namespace {

using core::Rgb;
using testing::RawTga;
using testing::rawTga;
using testing::RgbPicture;
using testsupport::Bytes;
using testsupport::TempDir;

// Painted into the target beforehand, so a Show that paints nothing leaves every pixel at this
// colour.
constexpr Rgb kMarker{1, 2, 3};

std::string picturesFixture(const std::string& name) { return testsupport::fixture("pictures/" + name).string(); }

// When rose.ppm cannot be read, a failure is recorded and an empty picture returned, so later
// comparisons fail rather than index into nothing.
RgbPicture rosePpm() {
  auto ppm = testing::readPpm(testsupport::fixture("pictures/rose.ppm"));
  if (!ppm) ADD_FAILURE() << "rose.ppm cannot be read";
  return ppm.value_or(RgbPicture{});
}

// The preview Show paints into a picture of the TGA's size.
std::vector<Rgb> shown(CTGAFile& tga) {
  core::MemoryPicture picture(tga.Width(), tga.Height());
  EXPECT_TRUE(tga.Show(&picture));
  return picture.pixels();
}

// Information is checked for refused files too: the header values are still read and formatted.
TEST(TgaFile, SharedPicturesAreRecognisedOrRefused) {
  struct Case {
    const char* name;
    bool accepted;
    const char* information;
  };
  const Case cases[] = {
      {"rose-top.tga", true, "TGA Bitmap : 70x46 (24 Bits/Pixel)"},
      {"rose-bottom.tga", true, "TGA Bitmap : 70x46 (24 Bits/Pixel)"},
      {"rose-grey.tga", true, "TGA Bitmap : 70x46 (8 Bits/Pixel)"},
      {"rose-rle.tga", false, "TGA Bitmap : 70x46 (24 Bits/Pixel)"},   // run-length
      {"rose-cmap.tga", false, "TGA Bitmap : 70x46 (8 Bits/Pixel)"},   // colour-mapped
      {"rose-32.tga", false, "TGA Bitmap : 70x46 (32 Bits/Pixel)"},
      {"rose-id.tga", false, "TGA Bitmap : 70x46 (24 Bits/Pixel)"},    // image ID
      {"rose.bmp", false, "TGA Bitmap : 0x40 (0 Bits/Pixel)"},
  };
  for (const Case& c : cases) {
    CTGAFile tga;
    EXPECT_EQ(tga.Initialize(picturesFixture(c.name)), c.accepted) << c.name;
    EXPECT_EQ(tga.Information(), c.information) << c.name;
  }
}

TEST(TgaFile, TopFirstPictureShowsAsTheIndependentDecode) {
  const RgbPicture rose = rosePpm();
  CTGAFile tga;
  ASSERT_TRUE(tga.Initialize(picturesFixture("rose-top.tga")));
  EXPECT_EQ(tga.Width(), rose.width);
  EXPECT_EQ(tga.Height(), rose.height);
  EXPECT_EQ(shown(tga), rose.pixels);
}

TEST(TgaFile, BottomFirstRowsShowUpright) {
  // The rose's rows stored bottom first, with descriptor 0x00.
  const RgbPicture rose = rosePpm();
  // The defaults give type 2, depth 24 and descriptor 0, which means bottom row first. Rows are
  // written from y = 45 up to 0 as B, G, R, so a reader that follows the descriptor gives the rose
  // back upright.
  RawTga raw{.width = 70, .height = 46};
  for (int y = rose.height - 1; y >= 0; --y)
    for (int x = 0; x < rose.width; ++x) raw.pixels.insert(raw.pixels.end(), {rose.at(x, y).b, rose.at(x, y).g, rose.at(x, y).r});
  TempDir dir;
  testsupport::writeFile(dir / "bottom.tga", rawTga(raw));
  CTGAFile tga;
  ASSERT_TRUE(tga.Initialize((dir / "bottom.tga").string()));
  EXPECT_EQ(shown(tga), rose.pixels);

  // The shared rose-bottom.tga says "bottom row first" (descriptor 0x00) but
  // holds the very bytes of rose-top.tga, top row first; read by its
  // descriptor, it shows the rose upside down.
  ASSERT_TRUE(tga.Initialize(picturesFixture("rose-bottom.tga")));
  EXPECT_EQ(shown(tga), testing::flipped(rose).pixels);
}

TEST(TgaFile, GreyPictureShowsInGreyByItsDescriptor) {
  CTGAFile tga;
  ASSERT_TRUE(tga.Initialize(picturesFixture("rose-grey.tga")));
  const std::vector<Rgb> pixels = shown(tga);
  const Bytes file = testsupport::readFile(picturesFixture("rose-grey.tga"));
  // Descriptor 0x00: the first stored row is the bottom one.
  for (int y = 0; y < 46; ++y)
    for (int x = 0; x < 70; ++x) {
      // The grey fixture has one byte per pixel right after the 18-byte header, with rows of 70
      // unpadded bytes. With descriptor 0, screen row y is stored row 45 - y: y = 0 reads offset
      // 18 + 45 * 70 = 3168.
      const std::uint8_t v = file[18 + static_cast<std::size_t>(45 - y) * 70 + x];
      ASSERT_EQ(pixels[static_cast<std::size_t>(y) * 70 + x], (Rgb{v, v, v})) << x << "," << y;
    }
  // Like rose-bottom.tga, the fixture stores the top row first: its greys
  // follow the independent decode's brightness upside down.
  const RgbPicture rose = testing::flipped(rosePpm());
  // Only the mean absolute difference between each grey and the flipped decode's luma is bounded,
  // not each pixel.
  long total = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) total += std::abs(pixels[i].r - testing::luma(rose.pixels[i]));
  EXPECT_LT(total / static_cast<long>(pixels.size()), 12);
}

// The image type is varied against the depth to show it is not consulted: depth 24 reads B, G, R
// triples (1, 2, 3 becomes {3, 2, 1}) and depth 8 one grey byte per pixel.
TEST(TgaFile, TheDepthAloneChoosesColourOrGrey) {
  struct Case {
    std::uint8_t imageType, depth;
    Bytes pixels;
    std::vector<Rgb> expected;
  };
  const Case cases[] = {
      {2, 24, {1, 2, 3, 4, 5, 6}, {{3, 2, 1}, {6, 5, 4}}},
      {3, 24, {1, 2, 3, 4, 5, 6}, {{3, 2, 1}, {6, 5, 4}}},  // grey type, colour depth: colour
      {3, 8, {9, 200}, {{9, 9, 9}, {200, 200, 200}}},
      {2, 8, {9, 200}, {{9, 9, 9}, {200, 200, 200}}},       // colour type, grey depth: grey
  };
  TempDir dir;
  for (const Case& c : cases) {
    testsupport::writeFile(dir / "p.tga", rawTga({.imageType = c.imageType, .width = 2, .height = 1,
                                                  .pixelDepth = c.depth, .pixels = c.pixels}));
    CTGAFile tga;
    ASSERT_TRUE(tga.Initialize((dir / "p.tga").string()));
    EXPECT_EQ(shown(tga), c.expected) << int(c.imageType) << "/" << int(c.depth);
  }
}

TEST(TgaFile, RowPitchIsPaddedToFourBytes) {
  TempDir dir;
  // Pitch is width * 3 rounded up to a multiple of 4: width 1 gives 3 -> 4, width 4 gives 12 -> 12
  // and width 70 gives 210 -> 212. Initialize's result is not checked, since no pixel bytes are
  // written.
  for (const auto& [width, pitch] : {std::pair{1, 4}, {2, 8}, {3, 12}, {4, 12}, {70, 212}}) {
    testsupport::writeFile(dir / "w.tga", rawTga({.width = static_cast<std::uint16_t>(width), .height = 1}));
    CTGAFile tga;
    tga.Initialize((dir / "w.tga").string());
    EXPECT_EQ(tga.BytesPerScanLine(), pitch) << width;
  }
}

// The map is skipped as colourMapLength times the entry size in whole bytes: 2 x 24 bits is 6
// bytes, and 1 x 15 bits is 2 bytes. The pixel 10, 20, 30 then reads as B, G, R.
TEST(TgaFile, ColourMapOfATrueColourPictureIsSkipped) {
  TempDir dir;
  // Two map entries of 24 bits (6 bytes) before the one pixel.
  testsupport::writeFile(dir / "m.tga", rawTga({.colourMapType = 1, .colourMapLength = 2, .colourMapEntrySize = 24,
                                                .width = 1, .height = 1, .colourMap = {9, 9, 9, 9, 9, 9},
                                                .pixels = {10, 20, 30}}));
  CTGAFile tga;
  ASSERT_TRUE(tga.Initialize((dir / "m.tga").string()));
  EXPECT_EQ(shown(tga), std::vector<Rgb>{(Rgb{30, 20, 10})});
  // A map of 15-bit entries takes two bytes each.
  testsupport::writeFile(dir / "m.tga", rawTga({.colourMapType = 1, .colourMapLength = 1, .colourMapEntrySize = 15,
                                                .width = 1, .height = 1, .colourMap = {9, 9},
                                                .pixels = {10, 20, 30}}));
  ASSERT_TRUE(tga.Initialize((dir / "m.tga").string()));
  EXPECT_EQ(shown(tga), std::vector<Rgb>{(Rgb{30, 20, 10})});
}

// Initialize accepts every header here, yet no picture is built: Show returns false, all 16 pixels
// keep the marker and BuiltPicture is null. 100 x 100 x 3 = 30000 bytes exceeds a limit of 29999,
// and 0x8000 read as a signed 16-bit width is -32768.
TEST(TgaFile, PicturesThatCannotBeBuiltPaintNothing) {
  TempDir dir;
  struct Case {
    const char* what;
    RawTga raw;
    std::uint64_t limit;
  };
  const Case cases[] = {
      {"one byte short", {.width = 2, .height = 2, .pixels = Bytes(11, 7)}, kTgaAllocationLimit},
      {"map runs past the end", {.colourMapType = 1, .colourMapLength = 9, .colourMapEntrySize = 32, .width = 1,
                                 .height = 1, .pixels = Bytes(3, 7)}, kTgaAllocationLimit},
      {"over the allocation limit", {.width = 100, .height = 100, .pixels = Bytes(30000, 7)}, 29999},
      {"negative width", {.width = 0x8000, .height = 1, .pixels = Bytes(3, 7)}, kTgaAllocationLimit},
      {"zero height", {.width = 1, .height = 0}, kTgaAllocationLimit},
  };
  for (const Case& c : cases) {
    testsupport::writeFile(dir / "bad.tga", rawTga(c.raw));
    // No message boxes, and the case's allocation limit.
    CTGAFile tga(nullptr, c.limit);
    EXPECT_TRUE(tga.Initialize((dir / "bad.tga").string())) << c.what;  // the header itself is fine
    core::MemoryPicture picture(4, 4);
    picture.clear(kMarker);
    EXPECT_FALSE(tga.Show(&picture)) << c.what;
    EXPECT_EQ(picture.pixels(), std::vector<Rgb>(16, kMarker)) << c.what;
    EXPECT_EQ(tga.BuiltPicture(), nullptr) << c.what;
  }
  // Exactly at the limit is allowed.
  testsupport::writeFile(dir / "ok.tga", rawTga({.width = 100, .height = 100, .pixels = Bytes(30000, 7)}));
  // The same 30000-byte picture with a limit of exactly 30000 is built by Initialize alone, before
  // any Show.
  CTGAFile tga(nullptr, 30000);
  ASSERT_TRUE(tga.Initialize((dir / "ok.tga").string()));
  EXPECT_NE(tga.BuiltPicture(), nullptr);
  EXPECT_EQ(CTGAFile().Width(), 0);
  RawTga negative{.width = 0x8000, .height = 1};
  testsupport::writeFile(dir / "neg.tga", rawTga(negative));
  // Initialize on the same object takes the new header even though nothing can be shown, so Width
  // reports the signed value.
  tga.Initialize((dir / "neg.tga").string());
  EXPECT_EQ(tga.Width(), -32768);
}

// The picture is kept once read: cutting the file down to its 18-byte header leaves a second Show
// unchanged. Initialize on the same path drops the kept picture, and the new pixelless 3 x 1
// header then shows nothing.
TEST(TgaFile, ShowRepaintsWithoutTheFileAndInitializeReadsAgain) {
  TempDir dir;
  const auto path = (dir / "p.tga").string();
  testsupport::writeFile(path, rawTga({.width = 1, .height = 2, .pixels = {1, 2, 3, 4, 5, 6}}));
  CTGAFile tga;
  ASSERT_TRUE(tga.Initialize(path));
  const auto first = shown(tga);
  std::filesystem::resize_file(path, 18);  // the pixels are gone from the file
  EXPECT_EQ(shown(tga), first);
  // The same path again reads the header again and forgets the picture.
  testsupport::writeFile(path, rawTga({.imageType = 3, .width = 3, .height = 1, .pixelDepth = 8}));
  ASSERT_TRUE(tga.Initialize(path));
  EXPECT_EQ(tga.Information(), "TGA Bitmap : 3x1 (8 Bits/Pixel)");
  core::MemoryPicture picture(3, 1);
  EXPECT_FALSE(tga.Show(&picture));
}

// Depth 32 is refused; after Initialize and Show, exactly one information message has gone through
// the message box port given at construction.
TEST(TgaFile, UnsupportedDepthReachingShowIsTold) {
  TempDir dir;
  testsupport::writeFile(dir / "p.tga", rawTga({.width = 1, .height = 1, .pixelDepth = 32, .pixels = Bytes(4, 1)}));
  testsupport::ScriptedMessageBoxes messages;
  CTGAFile tga(&messages);
  EXPECT_FALSE(tga.Initialize((dir / "p.tga").string()));
  core::MemoryPicture picture(1, 1);
  EXPECT_FALSE(tga.Show(&picture));
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].text, "TGA Format not supported");
  EXPECT_EQ(messages.messages[0].icon, core::MessageIcon::Information);

  CTGAFile quiet;  // no message boxes: nothing told, nothing shown
  quiet.Initialize((dir / "p.tga").string());
  EXPECT_FALSE(quiet.Show(&picture));
}

// Show before any Initialize, Initialize of a missing file, Show after that failure and SaveAs
// with nothing open all return false.
TEST(TgaFile, NothingOpenNothingShown) {
  CTGAFile tga;
  core::MemoryPicture picture(1, 1);
  EXPECT_FALSE(tga.Show(&picture));
  EXPECT_FALSE(tga.Initialize("/nonexistent/picture.tga"));
  EXPECT_FALSE(tga.Show(&picture));
  EXPECT_FALSE(tga.SaveAs());
}

// writeTga turns the 3 x 2 index plane into colours from the table. Reading the file back must
// give colours[v] for each plane value in top-to-bottom order, so the writer's row order has to
// agree with the descriptor it writes.
TEST(TgaFile, TheConvertersTgaShowsUpright) {
  std::array<Rgb, 256> colours{};
  for (int i = 0; i < 256; ++i) colours[i] = {static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(255 - i)};
  const Bytes plane = {0, 1, 2, 3, 4, 5};  // 3 × 2, top row first
  std::ostringstream out;
  ASSERT_TRUE(writeTga(out, 3, 2, plane, colours));
  TempDir dir;
  const std::string bytes = out.str();
  testsupport::writeFile(dir / "c.tga", Bytes(bytes.begin(), bytes.end()));
  CTGAFile tga;
  ASSERT_TRUE(tga.Initialize((dir / "c.tga").string()));
  std::vector<Rgb> expected;
  for (auto v : plane) expected.push_back(colours[v]);
  EXPECT_EQ(shown(tga), expected);
}

}  // namespace
}  // namespace zen::images
