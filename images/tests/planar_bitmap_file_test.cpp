/*
 * Tests the CBtm handler for planar bitmaps the way the explorer drives it. Initialize checks a
 * path's 56-byte header, and Width, Height and Information report it. Show builds the picture from
 * the pixel block and palette and paints it into a window's picture, and SaveAs asks a dialog for
 * a name and writes a 24-bit BMP. The picture is built once per path and kept, so a repeated
 * Initialize reads nothing and Show or SaveAs reuse memory. Dialogs and message boxes are scripted
 * fakes that record what they were asked.
 */
#include "images/planar_bitmap_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/little_endian.h"
#include "images/tests/bitmap_bytes.h"
#include "images/tests/reference_pictures.h"
#include "testsupport/fixtures.h"
#include "testsupport/port_fakes.h"
#include "testsupport/temp_dir.h"

namespace zen::images {
namespace {

namespace fs = std::filesystem;
using core::Rgb;
using testing::RawBitmap;
using testing::rawBitmap;
using testing::rawPaletteBlock;
using testsupport::Bytes;
using testsupport::TempDir;

// What a picture holds before Show paints it.
constexpr Rgb kUnpainted{1, 2, 3};

Rgb grey(std::uint8_t level) { return {level, level, level}; }

// Third colour of entry i in the test palettes: red i, green 255 - i, blue 7.
std::uint32_t testColour(std::uint32_t i) { return i | ((255 - i) << 8) | (7u << 16); }
// The same colour as testColour(i), as an Rgb, for comparing with painted pixels.
Rgb testRgb(std::uint8_t i) { return {i, static_cast<std::uint8_t>(255 - i), 7}; }

::testing::AssertionResult samePixels(const std::vector<Rgb>& actual, const std::vector<Rgb>& expected, int width) {
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << actual.size() << " pixels, expected " << expected.size();
  // The first differing pixel is reported as x = i % width and y = i / width.
  for (std::size_t i = 0; i < actual.size(); ++i)
    if (!(actual[i] == expected[i]))
      return ::testing::AssertionFailure()
             << "pixel (" << i % width << ", " << i / width << ") is " << int(actual[i].r) << "," << int(actual[i].g)
             << "," << int(actual[i].b) << ", expected " << int(expected[i].r) << "," << int(expected[i].g) << ","
             << int(expected[i].b);
  return ::testing::AssertionSuccess();
}

// A handler with scripted dialogs, as the explorer would create it.
struct Handler {
  testsupport::ScriptedFileDialog dialog;
  testsupport::ScriptedMessageBoxes messages;
  // CBtm gets the fakes through HandlerServices, and the third service is left null.
  CBtm btm{core::HandlerServices{&dialog, &messages, nullptr}};
};

// Sizes a picture as the window does before Show, then shows into it.
core::MemoryPicture shown(CBtm& btm, bool expectPainted = true) {
  // A picture is at least 1 x 1, so a handler of size 0 still has something to paint into.
  core::MemoryPicture picture(std::max(btm.Width(), 1), std::max(btm.Height(), 1));
  // Clearing to kUnpainted first lets a test tell painted pixels from untouched ones.
  picture.clear(kUnpainted);
  EXPECT_EQ(btm.Show(&picture), expectPainted);
  return picture;
}

fs::path writeTemp(const TempDir& dir, const std::string& name, const Bytes& bytes) {
  testsupport::writeFile(dir / name, bytes);
  return dir / name;
}

TEST(CBtm, RosePreviewIsTheColourPlaneInThePalettesThirdColours) {
  Handler h;
  ASSERT_TRUE(h.btm.Initialize(testsupport::fixture("game/rose.btm"), nullptr, nullptr));
  EXPECT_EQ(h.btm.Width(), 70);
  EXPECT_EQ(h.btm.Height(), 46);
  // Width x height and bytes per pixel come from the header.
  EXPECT_EQ(h.btm.Information(), "PPlanarBitmap : 70x46 (2 Bytes/Pixel)");

  const core::MemoryPicture picture = shown(h.btm);
  EXPECT_TRUE(h.btm.HasPalette());
  // The converter's picture of the same file, made by an independent tool.
  const auto expected = testing::readTga24(testsupport::fixture("game/rose.btm.tga"));
  ASSERT_EQ(expected.width, 70);
  EXPECT_TRUE(samePixels(picture.pixels(), expected.pixels, 70));
}

TEST(CBtm, OddPreviewIsGreyBecauseItsPaletteHeaderNamesAnotherClass) {
  const Bytes file = testsupport::readFile(testsupport::fixture("game/odd.btm"));
  Handler h;
  ASSERT_TRUE(h.btm.Initialize(testsupport::fixture("game/odd.btm"), nullptr, nullptr));
  EXPECT_EQ(h.btm.Information(), "PPlanarBitmap : 3x5 (3 Bytes/Pixel)");
  const core::MemoryPicture picture = shown(h.btm);
  EXPECT_FALSE(h.btm.HasPalette());
  // Stored rows are padded to a multiple of 4 bytes, so width 3 at one byte per pixel takes 4.
  EXPECT_EQ(h.btm.Dib().BytesPerScanLine(), 4);  // width 3: rows of 4 bytes in the stored form

  // The converter uses the palette table all the same: its colour for each
  // pixel is the third colour of the entry the explorer shows as a grey level.
  const auto converted = testing::readTga24(testsupport::fixture("game/odd.btm.tga"));
  ASSERT_EQ(converted.pixels.size(), 15u);
  // The table starts after the 56-byte header, the 45-byte pixel block (3 x 5 pixels at 3 bytes)
  // and a further 56 bytes.
  const std::size_t table = 56 + 45 + 56;
  for (int i = 0; i < 15; ++i) {
    // Byte 0 of each 3-byte pixel is both the grey level shown and the palette index.
    const std::uint8_t level = file[56 + 3 * i];  // byte 0 of pixel i
    EXPECT_EQ(picture.pixel(i % 3, i / 3), grey(level)) << i;
    // Entries are 12 bytes with the third colour at offset 8, little-endian with red in the low
    // byte.
    const std::uint32_t third = core::readU32le(&file[table + 12 * level + 8]);
    EXPECT_EQ(converted.pixels[i], (Rgb{std::uint8_t(third), std::uint8_t(third >> 8), std::uint8_t(third >> 16)}))
        << i;
  }
}

struct PreviewCase {
  const char* name;
  RawBitmap file;
  std::vector<Rgb> expected;  // width × height, rows top to bottom
};

TEST(CBtm, PreviewCases) {
  std::vector<std::uint8_t> shortPalette = rawPaletteBlock(testColour);
  // Dropping the last byte leaves the last entry incomplete.
  shortPalette.pop_back();
  // The cases show: the first file row is drawn on top, two-byte pixels show only their first byte
  // through the third colours, a palette of another class or one byte short falls back to grey,
  // missing pixels read as 0 and later bytes are not taken as pixels, and zero bytes per pixel
  // repeats the first pixel.
  const PreviewCase cases[] = {
      {"one-byte grey picture, first file row on top",
       {.width = 2, .height = 2, .dataSize = 4, .pixels = {10, 20, 30, 40}},
       {grey(10), grey(20), grey(30), grey(40)}},
      {"two-byte pixels: only the colour plane shows, in third colours",
       {.width = 2, .height = 1, .bytesPerPixel = 2, .dataSize = 4, .pixels = {5, 99, 6, 250},
        .tail = rawPaletteBlock(testColour)},
       {testRgb(5), testRgb(6)}},
      {"palette header of another class: grey",
       {.width = 2, .height = 1, .dataSize = 2, .pixels = {5, 6},
        .tail = rawPaletteBlock(testColour, core::class_id::kPak)},
       {grey(5), grey(6)}},
      {"palette block one byte short: grey",
       {.width = 2, .height = 1, .dataSize = 2, .pixels = {5, 6}, .tail = shortPalette},
       {grey(5), grey(6)}},
      {"pixel bytes end before width x height: the rest is 0, nothing after them is read",
       {.width = 3, .height = 1, .bytesPerPixel = 2, .dataSize = 4, .pixels = {7, 1, 8, 1},
        .tail = {200, 201, 202, 203, 204, 205}},
       {grey(7), grey(8), grey(0)}},
      {"zero bytes per pixel: every pixel is the first",
       {.width = 2, .height = 1, .bytesPerPixel = 0, .dataSize = 2, .pixels = {9, 4}},
       {grey(9), grey(9)}},
  };
  for (const PreviewCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Handler h;
    ASSERT_TRUE(h.btm.Initialize(writeTemp(dir, "p.btm", rawBitmap(c.file)), nullptr, nullptr));
    const core::MemoryPicture picture = shown(h.btm);
    EXPECT_TRUE(samePixels(picture.pixels(), c.expected, h.btm.Width()));
  }
}

TEST(CBtm, ShowPaintsNothingWhenTheFileGivesNoPicture) {
  // Each header is accepted but gives no picture: a short pixel block, zero width, a height read
  // as negative, or 65536 x 65536 pixels.
  const std::pair<const char*, RawBitmap> cases[] = {
      {"pixel block cut short", {.width = 2, .height = 2, .dataSize = 4, .pixels = {1, 2, 3}}},
      {"width 0", {.width = 0, .height = 2, .dataSize = 2, .pixels = {1, 2}}},
      {"negative height", {.width = 2, .height = 0xFFFFFFFF, .dataSize = 2, .pixels = {1, 2}}},
      {"more pixels than any picture is built for", {.width = 65536, .height = 65536, .dataSize = 1, .pixels = {1}}},
  };
  for (const auto& [name, raw] : cases) {
    SCOPED_TRACE(name);
    TempDir dir;
    Handler h;
    ASSERT_TRUE(h.btm.Initialize(writeTemp(dir, "p.btm", rawBitmap(raw)), nullptr, nullptr));
    core::MemoryPicture picture(2, 2);
    picture.clear(kUnpainted);
    EXPECT_FALSE(h.btm.Show(&picture));
    EXPECT_FALSE(h.btm.Show(&picture));  // tries again, fails again
    EXPECT_EQ(picture.pixels(), std::vector<Rgb>(4, kUnpainted));
    // Nothing to save: no dialog, nothing written.
    h.dialog.choose(dir / "out.bmp");
    EXPECT_FALSE(h.btm.SaveAs());
    EXPECT_EQ(h.dialog.saves, 0);
    EXPECT_FALSE(fs::exists(dir / "out.bmp"));
  }
}

TEST(CBtm, InitializeRefusesWhatIsNoWholePlanarBitmapHeader) {
  TempDir dir;
  Bytes header = rawBitmap({.width = 1, .height = 1, .dataSize = 1, .pixels = {1}});
  // 55 bytes, one short of the 56-byte header.
  const Bytes oneShort(header.begin(), header.begin() + 55);
  fs::create_directory(dir / "folder");
  const std::pair<const char*, fs::path> cases[] = {
      {"missing file", dir / "missing.btm"},
      {"folder", dir / "folder"},
      {"empty file", writeTemp(dir, "empty.btm", {})},
      {"header one byte short", writeTemp(dir, "short.btm", oneShort)},
      {"palette class", writeTemp(dir, "class.btm", rawBitmap({.classId = core::class_id::kPalette, .width = 1,
                                                               .height = 1, .dataSize = 1, .pixels = {1}}))},
      {"wrong magic",
       writeTemp(dir, "magic.btm", rawBitmap({.magic = 0x6E72, .width = 1, .height = 1, .dataSize = 1, .pixels = {1}}))},
  };
  for (const auto& [name, path] : cases) {
    SCOPED_TRACE(name);
    Handler h;
    EXPECT_FALSE(h.btm.Initialize(path, nullptr, nullptr));
    EXPECT_FALSE(h.btm.Initialize(path, nullptr, nullptr));  // the same path answers the same
    core::MemoryPicture picture(1, 1);
    // A refused Initialize leaves nothing to show or save.
    EXPECT_FALSE(h.btm.Show(&picture));
    EXPECT_FALSE(h.btm.SaveAs());
    EXPECT_EQ(h.dialog.saves, 0);
  }
  // With all 56 bytes the same header is taken.
  Handler h;
  EXPECT_TRUE(h.btm.Initialize(writeTemp(dir, "whole.btm", Bytes(header.begin(), header.begin() + 56)), nullptr,
                               nullptr));
}

TEST(CBtm, SizeAndInformationBeforeInitialize) {
  Handler h;
  EXPECT_EQ(h.btm.Width(), 0);
  EXPECT_EQ(h.btm.Height(), 0);
  EXPECT_EQ(h.btm.Information(), "PPlanarBitmap : 0x0 (0 Bytes/Pixel)");
  core::MemoryPicture picture(1, 1);
  EXPECT_FALSE(h.btm.Show(&picture));
  EXPECT_FALSE(h.btm.SaveAs());
}

TEST(CBtm, TheSamePathAgainReadsNothingAndShowTwiceRepaintsFromMemory) {
  TempDir dir;
  const fs::path path = writeTemp(dir, "rose.btm", testsupport::readFile(testsupport::fixture("game/rose.btm")));
  Handler h;
  ASSERT_TRUE(h.btm.Initialize(path, nullptr, nullptr));
  // Three bytes would fail the header check, so success here shows the same path is not read
  // again.
  testsupport::writeFile(path, {1, 2, 3});  // the file changes under the handler
  EXPECT_TRUE(h.btm.Initialize(path, nullptr, nullptr));
  EXPECT_EQ(h.btm.Width(), 70);

  // Now a whole file: the first Show reads it, the second paints from memory
  // although the file is emptied in between.
  const fs::path other = writeTemp(dir, "other.btm", testsupport::readFile(testsupport::fixture("game/rose.btm")));
  ASSERT_TRUE(h.btm.Initialize(other, nullptr, nullptr));
  const core::MemoryPicture first = shown(h.btm);
  // An emptied file would fail a reread, so an identical second picture shows Show painted from
  // memory.
  fs::resize_file(other, 0);
  const core::MemoryPicture second = shown(h.btm);
  EXPECT_TRUE(samePixels(second.pixels(), first.pixels(), 70));

  // Another path builds anew.
  ASSERT_TRUE(h.btm.Initialize(testsupport::fixture("game/odd.btm"), nullptr, nullptr));
  EXPECT_EQ(h.btm.Width(), 3);
  shown(h.btm);
  EXPECT_EQ(h.btm.Dib().width(), 3);
  EXPECT_FALSE(h.btm.HasPalette());
}

TEST(CBtm, ProposedNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"/games/rose.btm", "rose.bmp"},
      {"rose.btm", "rose.bmp"},
      {"/games/a.btm.btm", "a.bmp.bmp"},      // every occurrence
      {"/games/a.btmx.btm", "a.bmpx.bmp"},    // even inside a longer word
      {"/games/ROSE.BTM", "ROSE.bmp"},        // the path's own extension, whatever its case
      {"/games/maps.v2/rose", "rose"},        // the last dot is in a folder: the name stays
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(bmpNameFor(path), name) << path;
}

class CBtmSave : public ::testing::Test {
 protected:
  void SetUp() override {
    // A name with the extension twice, as the dialog must propose it.
    source = writeTemp(dir, "rose.btm.btm", testsupport::readFile(testsupport::fixture("game/rose.btm")));
    ASSERT_TRUE(h.btm.Initialize(source, nullptr, nullptr));
    // The expected pixels come from a TGA of the same file made by an independent tool.
    expected = testing::readTga24(testsupport::fixture("game/rose.btm.tga")).pixels;
  }
  TempDir dir;
  fs::path source;
  Handler h;
  std::vector<Rgb> expected;
};

TEST_F(CBtmSave, CancelWritesNothing) {
  h.dialog.cancel();
  EXPECT_FALSE(h.btm.SaveAs());
  ASSERT_EQ(h.dialog.shown.size(), 1u);
  const core::FileDialogSettings& asked = h.dialog.shown[0];
  // Both .btm occurrences become .bmp, and the folder is dropped.
  EXPECT_EQ(asked.fileName, "rose.bmp.bmp");
  EXPECT_EQ(asked.filter, "Bitmap 24 bits (*.bmp)|*.bmp");
  EXPECT_EQ(asked.flags, core::dialog_flag::kPathMustExist);
  EXPECT_TRUE(h.messages.questions.empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);  // the source alone
}

TEST_F(CBtmSave, BeforeAnyShowTheFileIsReadAndThePreviewWritten) {
  h.dialog.choose(dir / "rose.bmp");
  // SaveAs reads and builds the picture itself when Show has not yet run.
  EXPECT_TRUE(h.btm.SaveAs());
  EXPECT_TRUE(h.messages.questions.empty());
  const auto saved = testing::readBmp24(dir / "rose.bmp");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width, 70);
  EXPECT_EQ(saved->height, 46);
  EXPECT_TRUE(samePixels(saved->pixels, expected, 70));

  // The save built the picture: Show paints it without reading the emptied file.
  fs::resize_file(source, 0);
  const core::MemoryPicture picture = shown(h.btm);
  EXPECT_TRUE(samePixels(picture.pixels(), expected, 70));
}

TEST_F(CBtmSave, AnExistingFileIsReplacedOnlyOnYes) {
  const fs::path target = dir / "taken.bmp";
  testsupport::writeText(target, "old");
  // Show runs first, so this save writes from memory.
  shown(h.btm);

  h.dialog.choose(target);
  // Answering No keeps the old file, and SaveAs still returns true.
  h.messages.answers = {false};
  EXPECT_TRUE(h.btm.SaveAs());
  ASSERT_EQ(h.messages.questions.size(), 1u);
  // The question text is matched exactly, including its CRLF.
  EXPECT_EQ(h.messages.questions[0], target.string() + " already exist.\r\nDo you want to replace it?");
  EXPECT_EQ(h.messages.questionTitles[0], core::kHandlerMessageTitle);  // the same title in every handler
  EXPECT_EQ(testsupport::readText(target), "old");

  h.dialog.choose(target);
  h.messages.answers = {true};
  EXPECT_TRUE(h.btm.SaveAs());
  EXPECT_EQ(h.messages.questions.size(), 2u);
  const auto replaced = testing::readBmp24(target);
  ASSERT_TRUE(replaced);
  EXPECT_TRUE(samePixels(replaced->pixels, expected, 70));
}

TEST_F(CBtmSave, AFailedWriteSaysWhy) {
  shown(h.btm);
  // The write fails because the folder does not exist.
  const fs::path target = dir / "no such folder/out.bmp";
  h.dialog.choose(target);
  EXPECT_FALSE(h.btm.SaveAs());
  ASSERT_EQ(h.messages.messages.size(), 1u);
  // rfind at position 0 checks that the message begins with this text, and the system's reason
  // follows the colon.
  EXPECT_EQ(h.messages.messages[0].text.rfind("Cannot write " + target.string() + ": ", 0), 0u)
      << h.messages.messages[0].text;
  EXPECT_EQ(h.messages.messages[0].title, "ZentharRipper");
}

TEST(CBtm, SavedGreyPictureOfWidthThree) {
  TempDir dir;
  Handler h;
  ASSERT_TRUE(h.btm.Initialize(testsupport::fixture("game/odd.btm"), nullptr, nullptr));
  const core::MemoryPicture picture = shown(h.btm);
  h.dialog.choose(dir / "odd.bmp");
  ASSERT_TRUE(h.btm.SaveAs());
  EXPECT_EQ(h.dialog.shown.at(0).fileName, "odd.bmp");
  const auto saved = testing::readBmp24(dir / "odd.bmp");  // checks the row padding is 0
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width, 3);
  // The saved pixels equal the shown ones, so BMP rows of 3 pixels (9 bytes padded to 12) land in
  // the right place.
  EXPECT_TRUE(samePixels(saved->pixels, picture.pixels(), 3));
}

}  // namespace
}  // namespace zen::images
