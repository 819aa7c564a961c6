/*
 * Tests CPLTFile, which opens a palette file and draws its 256 entries as a 256 × 3 strip, with
 * the first, second and third colours of each entry in rows 0, 1 and 2. The file is a 56-byte
 * header, then 12 bytes per entry: three colours of four bytes each. Show reads the file again
 * each time and draws what is there, black wherever the file has ended.
 */
#include "images/palette_file.h"

#include <gtest/gtest.h>

#include "core/little_endian.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::images {
namespace {

namespace fs = std::filesystem;
using core::Rgb;
using testsupport::Bytes;
using testsupport::TempDir;

constexpr Rgb kUnpainted{1, 2, 3};

// The colour of the value at `offset` of a palette file, read by hand: bytes
// red, green, blue, and a fourth that plays no part.
Rgb colourAt(const Bytes& file, std::size_t offset) { return {file[offset], file[offset + 1], file[offset + 2]}; }

// The strip is cleared to kUnpainted first, so any pixel left that colour was not drawn.
core::MemoryPicture strip(CPLTFile& plt) {
  core::MemoryPicture picture(plt.Width(), plt.Height());
  picture.clear(kUnpainted);
  EXPECT_FALSE(plt.Show(&picture));  // false, though the strip is drawn
  return picture;
}

TEST(CPLTFile, RoseStripShowsFirstSecondAndThirdColoursInRows) {
  const fs::path path = testsupport::fixture("game/rose.plt");
  const Bytes file = testsupport::readFile(path);
  // 56 header bytes plus 256 entries of 12 bytes.
  ASSERT_EQ(file.size(), 3128u);
  CPLTFile plt;
  ASSERT_TRUE(plt.Initialize(path, nullptr, nullptr));
  EXPECT_EQ(plt.Information(), "Planar Bitmap Palette");
  EXPECT_EQ(plt.Width(), 256);
  EXPECT_EQ(plt.Height(), 3);

  const core::MemoryPicture picture = strip(plt);
  EXPECT_TRUE(plt.loaded());
  int topBytesSet = 0;
  for (int i = 0; i < 256; ++i) {
    const std::size_t entry = 56 + 12 * static_cast<std::size_t>(i);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(picture.pixel(i, row), colourAt(file, entry + 4 * row)) << i << "," << row;
    // Counts entries whose third colour has a non-zero fourth byte, so the strip is seen to ignore
    // that byte.
    topBytesSet += file[entry + 11] != 0;
  }
  EXPECT_GT(topBytesSet, 0) << "the fixture should hold third colours with a top byte";
  EXPECT_NE(picture.pixel(0, 0), picture.pixel(0, 1));
  EXPECT_NE(picture.pixel(0, 1), picture.pixel(0, 2));
  // A palette file is not saved.
  EXPECT_FALSE(plt.SaveAs());
}

TEST(CPLTFile, AShortFileShowsBlackWhereItEnds) {
  Bytes file(56, 0);
  for (int i = 0; i < 10; ++i)
    for (std::uint32_t value : {0x00102030u, 0x00405060u, 0x00708090u}) core::putU32le(file, value);
  core::putU32le(file, 0x00AABBCC);  // entry 10: the first colour alone
  TempDir dir;
  testsupport::writeFile(dir / "short.plt", file);
  CPLTFile plt;
  ASSERT_TRUE(plt.Initialize(dir / "short.plt", nullptr, nullptr));
  const core::MemoryPicture picture = strip(plt);
  // Ten whole entries and one lone first colour make a 180-byte file; 0x00708090, stored
  // little-endian, reads back as red 0x90.
  EXPECT_EQ(picture.pixel(9, 2), (Rgb{0x90, 0x80, 0x70}));
  EXPECT_EQ(picture.pixel(10, 0), (Rgb{0xCC, 0xBB, 0xAA}));
  // Entry 10's second colour lies past the end of the file, so it is black.
  EXPECT_EQ(picture.pixel(10, 1), Rgb{});
  EXPECT_EQ(picture.pixel(255, 2), Rgb{});

  // A file of nothing is opened all the same and shows all black.
  testsupport::writeFile(dir / "empty.plt", {});
  CPLTFile empty;
  ASSERT_TRUE(empty.Initialize(dir / "empty.plt", nullptr, nullptr));
  // 768 pixels make up the 256 × 3 strip.
  EXPECT_EQ(strip(empty).pixels(), std::vector<Rgb>(768, Rgb{}));
}

TEST(CPLTFile, AHugeHighestEntrySizesNothing) {
  Bytes file(56, 0);
  // The header's last value, read back as highestEntry, is set to its maximum; the strip still
  // draws 256 entries and takes no size from it.
  file[52] = file[53] = file[54] = file[55] = 0xFF;
  for (int i = 0; i < 256 * 3; ++i) core::putU32le(file, 0x00010203);
  TempDir dir;
  testsupport::writeFile(dir / "p.plt", file);
  CPLTFile plt;
  ASSERT_TRUE(plt.Initialize(dir / "p.plt", nullptr, nullptr));
  EXPECT_EQ(plt.palette().highestEntry, 0xFFFFFFFFu);
  // 0x00010203, stored little-endian, gives red 3, green 2, blue 1.
  EXPECT_EQ(strip(plt).pixels(), std::vector<Rgb>(768, (Rgb{3, 2, 1})));
}

TEST(CPLTFile, ShowReadsTheFileEveryTime) {
  TempDir dir;
  const fs::path path = dir / "p.plt";
  PaletteTable entries{};
  // 0x000000FF as the first colour is pure red.
  entries.fill({0x000000FF, 0x0000FF00, 0x00FF0000});
  testsupport::writeFile(path, writePalette(entries));
  CPLTFile plt;
  ASSERT_TRUE(plt.Initialize(path, nullptr, nullptr));
  EXPECT_EQ(strip(plt).pixel(7, 2), (Rgb{0, 0, 255}));
  entries[7].third = 0x00123456;
  // Rewriting the file is enough for Show to pick up the change; no new Initialize is needed.
  testsupport::writeFile(path, writePalette(entries));  // the same file, new bytes
  const core::MemoryPicture again = strip(plt);
  EXPECT_EQ(again.pixel(7, 2), (Rgb{0x56, 0x34, 0x12}));
  EXPECT_EQ(again.pixel(7, 0), (Rgb{255, 0, 0}));
}

TEST(CPLTFile, PathsThatCannotBeOpened) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  for (const fs::path& path : {dir / "missing.plt", dir / "folder"}) {
    SCOPED_TRACE(path);
    CPLTFile plt;
    EXPECT_FALSE(plt.Initialize(path, nullptr, nullptr));
    EXPECT_FALSE(plt.Initialize(path, nullptr, nullptr));  // the same path answers the same
    core::MemoryPicture picture(256, 3);
    picture.clear(kUnpainted);
    EXPECT_FALSE(plt.Show(&picture));
    EXPECT_FALSE(plt.loaded());
    // Show after a failed Initialize draws nothing and loads nothing.
    EXPECT_EQ(picture.pixels(), std::vector<Rgb>(768, kUnpainted));
  }
  CPLTFile unused;
  // Show on a handler never initialised returns false even with no picture.
  EXPECT_FALSE(unused.Show(nullptr));
}

}  // namespace
}  // namespace zen::images
