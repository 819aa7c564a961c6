/*
 * Checks QtPictureDecoder on fixture and made-up files. Rose pictures in BMP, GIF and JPEG are
 * compared component by component with a PPM reference. Junk, oversized, FIFO, missing and folder
 * paths give nothing, and the allocation limit is tested both ways. Pictures also go through
 * CImageFiles to a saved BMP that decodes back the same, including a PNG written by running
 * zenconv.
 */
#include "explorer/picture_decoding/qt_picture_decoder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/little_endian.h"
#include "images/image_files.h"
#include "images/tests/reference_pictures.h"
#include "testsupport/fixtures.h"
#include "testsupport/port_fakes.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace zen::explorer {
namespace {

using images::testing::RgbPicture;
using testsupport::Bytes;
using testsupport::TempDir;

// Fixture paths are made strings, the form decode and Initialize take.
std::string picturesFixture(const std::string& name) { return testsupport::fixture("pictures/" + name).string(); }

RgbPicture rosePpm() {
  auto ppm = images::testing::readPpm(testsupport::fixture("pictures/rose.ppm"));
  if (!ppm) ADD_FAILURE() << "rose.ppm cannot be read";
  // A failed read is recorded and yields an empty picture, so later comparisons fail on size
  // instead of crashing.
  return ppm.value_or(RgbPicture{});
}

// The largest difference of any colour component, and the mean one.
std::pair<int, double> difference(const std::vector<core::Rgb>& a, const std::vector<core::Rgb>& b) {
  // Different sizes, or empty pictures, report 256 for both values, above any possible component
  // difference, so every tolerance check fails.
  if (a.size() != b.size() || a.empty()) return {256, 256};
  int largest = 0;
  long total = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (auto [x, y] : {std::pair{a[i].r, b[i].r}, {a[i].g, b[i].g}, {a[i].b, b[i].b}}) {
      largest = std::max(largest, std::abs(x - y));
      total += std::abs(x - y);
    }
  return {largest, double(total) / double(3 * a.size())};
}

// A BMP header that asks for `width` × `height` 24-bit pixels, without them.
Bytes bmpHeaderOnly(std::uint32_t width, std::uint32_t height) {
  // Written in order: file size 54, reserved 0, pixel offset 54 (14 + 40 header bytes), info
  // header size 40, width, height, one plane, 24 bits, then six zero words for compression, image
  // size, both resolutions and both colour counts.
  Bytes b = {'B', 'M'};
  core::putU32le(b, 54);
  core::putU32le(b, 0);
  core::putU32le(b, 54);
  core::putU32le(b, 40);
  core::putU32le(b, width);
  core::putU32le(b, height);
  core::putU16le(b, 1);
  core::putU16le(b, 24);
  for (int i = 0; i < 6; ++i) core::putU32le(b, 0);
  return b;
}

TEST(QtPictureDecoder, SharedPicturesDecodeLikeTheIndependentDecode) {
  const RgbPicture rose = rosePpm();
  struct Case {
    const char* name;
    int largest;  // of the differences of a colour component
    double mean;
  };
  // BMP is lossless; GIF holds at most 256 colours; JPEG is lossy.
  for (const Case& c : {Case{"rose.bmp", 0, 0}, {"rose.gif", 48, 4.5}, {"rose.jpg", 32, 4.5},
                        {"rose-progressive.jpg", 32, 4.5}}) {
    SCOPED_TRACE(c.name);
    QtPictureDecoder decoder;
    const auto picture = decoder.decode(picturesFixture(c.name));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 70);
    EXPECT_EQ(picture->height, 46);
    const auto [largest, mean] = difference(picture->pixels, rose.pixels);
    EXPECT_LE(largest, c.largest);
    EXPECT_LE(mean, c.mean);
  }
}

TEST(QtPictureDecoder, WhatCannotBeDecodedGivesNothing) {
  TempDir dir;
  testsupport::writeFile(dir / "junk.gif", {'G', 'I', 'F', '8', '9', 'a', 1});
  // 30000·30000·3 bytes is far over the default 256 MB limit, so the file must be refused even
  // though no pixels follow the header.
  testsupport::writeFile(dir / "huge.bmp", bmpHeaderOnly(30000, 30000));  // 2.7 GB of pixels asked for
  // A FIFO with no writer would block a reader; decode has to turn it away without reading it.
  ASSERT_EQ(::mkfifo((dir / "fifo.bmp").c_str(), 0600), 0);
  QtPictureDecoder decoder;
  for (const char* name : {"junk.gif", "huge.bmp", "fifo.bmp", "missing.bmp"})
    EXPECT_FALSE(decoder.decode((dir / name).string())) << name;
  EXPECT_FALSE(decoder.decode(dir.path().string()));
}

TEST(QtPictureDecoder, PicturesOverTheAllocationLimitAreRefused) {
  TempDir dir;
  // 600·600·3 = 1,080,000 bytes is over a 1 MB limit of 1,048,576 bytes but well under the default
  // 256 MB.
  Bytes bmp = bmpHeaderOnly(600, 600);  // a whole picture of a little over 1 MB
  bmp.resize(bmp.size() + 600 * 600 * 3, 0x80);
  testsupport::writeFile(dir / "big.bmp", bmp);
  EXPECT_FALSE(QtPictureDecoder(1).decode((dir / "big.bmp").string()));
  const auto picture = QtPictureDecoder().decode((dir / "big.bmp").string());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixels.size(), 600u * 600u);
}

TEST(QtPictureDecoder, GifShownAndSavedAsBmpReadsBack) {
  TempDir dir;
  QtPictureDecoder decoder;
  testsupport::ScriptedFileDialog dialog;
  testsupport::ScriptedMessageBoxes messages;
  // The decoder under test is passed in as the picture port; dialog and message boxes are scripted
  // fakes, and the third port stays null.
  images::CImageFiles images({&dialog, &messages, nullptr}, &decoder);
  ASSERT_TRUE(images.Initialize(picturesFixture("rose.gif")));
  core::MemoryPicture preview;
  EXPECT_TRUE(images.Show(&preview));
  EXPECT_EQ(preview.width(), 70);
  EXPECT_EQ(preview.height(), 46);

  // choose scripts the save dialog's answer; `shown` records what the dialog was opened with, here
  // the suggested name rose.bmp for rose.gif.
  dialog.choose((dir / "rose.bmp").string());
  EXPECT_TRUE(images.SaveAs());
  EXPECT_EQ(dialog.shown.at(0).fileName, "rose.bmp");
  const auto saved = images::testing::readBmp24(dir / "rose.bmp");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width, 70);
  EXPECT_EQ(saved->height, 46);
  EXPECT_EQ(saved->pixels, preview.pixels());  // what was shown is what is saved
  // And the saved BMP decodes to the same pixels again.
  const auto again = decoder.decode((dir / "rose.bmp").string());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->pixels, preview.pixels());
}

// What the toolset writes, the explorer opens: zenconv's PNG of a planar
// bitmap shows the pixels of rastex's TGA of it, and saves as that BMP.
TEST(QtPictureDecoder, PngWrittenByZenconvShowsAndSavesLikeOtherPictures) {
  TempDir dir;
  // Exporting puts rose.btm.png into the temporary folder, where it is opened below.
  const auto run = testsupport::runProgram(testsupport::program("zenconv"),
                                           {"export", "-q", "-o", dir.path().string(),
                                            testsupport::fixture("game/rose.btm").string()});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  QtPictureDecoder decoder;
  testsupport::ScriptedFileDialog dialog;
  testsupport::ScriptedMessageBoxes messages;
  images::CImageFiles images({&dialog, &messages, nullptr}, &decoder);
  ASSERT_TRUE(images.Initialize(testsupport::fixture("game/rose.btm.tga").string()));
  core::MemoryPicture tga;
  ASSERT_TRUE(images.Show(&tga));

  ASSERT_TRUE(images.Initialize((dir / "rose.btm.png").string()));
  // The information text gives the kind and the size, here expected to match the TGA's width and
  // height.
  EXPECT_EQ(images.Information(), "PNG Picture " + std::to_string(tga.width()) + "x" + std::to_string(tga.height()));
  EXPECT_EQ(images.Extension(), "png");
  EXPECT_TRUE(images.IsAble2Show());
  EXPECT_TRUE(images.IsAble2Save());
  core::MemoryPicture png;
  ASSERT_TRUE(images.Show(&png));
  EXPECT_EQ(png.width(), tga.width());
  EXPECT_EQ(png.height(), tga.height());
  EXPECT_EQ(png.pixels(), tga.pixels());

  dialog.choose((dir / "rose.bmp").string());
  EXPECT_TRUE(images.SaveAs());
  // Only the last extension is replaced in the suggested name, so rose.btm.png is offered as
  // rose.btm.bmp.
  EXPECT_EQ(dialog.shown.at(0).fileName, "rose.btm.bmp");
  const auto saved = images::testing::readBmp24(dir / "rose.bmp");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->pixels, tga.pixels());
}

}  // namespace
}  // namespace zen::explorer
