/*
 * Tests CImageFiles, which recognises BMP, GIF, JPEG, PNG and TGA files by their first bytes,
 * names them with their size, draws them into a preview and saves them as 24-bit BMP. TGA pictures
 * are read by the handler itself, and the others go through a core::PictureDecoder. Here that is
 * FakeDecoder, which returns one fixed picture and records each path it is asked for. The fixture
 * wires the handler to a scripted file dialog and scripted message boxes, so saving can be driven
 * and its questions and messages checked. An answer is kept for a path until the file there is
 * replaced or rewritten.
 */
#include "images/image_files.h"

#include <gtest/gtest.h>

#include "images/tests/reference_pictures.h"
#include "images/tests/tga_bytes.h"
#include "testsupport/fixtures.h"
#include "testsupport/port_fakes.h"
#include "testsupport/temp_dir.h"

namespace zen::images {
namespace {

using core::Rgb;
using testing::RgbPicture;
using testsupport::Bytes;
using testsupport::TempDir;

// No picture here draws this colour, so a preview still full of it proves nothing was drawn.
constexpr Rgb kMarker{1, 2, 3};

std::string picturesFixture(const std::string& name) { return testsupport::fixture("pictures/" + name).string(); }

// Decodes every path into the same small picture and counts its calls.
class FakeDecoder final : public core::PictureDecoder {
 public:
  // The picture is three by two, row by row; tests reset it to nothing to make decoding fail.
  std::optional<core::DecodedPicture> picture = core::DecodedPicture{3, 2, {{10, 20, 30}, {40, 50, 60}, {70, 80, 90},
                                                                            {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}};
  std::vector<std::string> paths;
  std::optional<core::DecodedPicture> decode(const std::string& path) override {
    paths.push_back(path);
    return picture;
  }
};

struct ImageFilesFixture : ::testing::Test {
  TempDir dir;
  testsupport::ScriptedFileDialog dialog;
  testsupport::ScriptedMessageBoxes messages;
  FakeDecoder decoder;
  CImageFiles images{{&dialog, &messages, nullptr}, &decoder};

  // Writes the bytes into the temporary directory and returns the full path, ready for Initialize.
  std::string file(const std::string& name, const Bytes& bytes) {
    testsupport::writeFile(dir / name, bytes);
    return (dir / name).string();
  }
};

TEST(ImageFiles, SharedPicturesAreNamedSizedRecognisedOrRefused) {
  struct Case {
    const char* file;
    bool recognised;
    const char* name;
    const char* extension;
    bool show, save;
    int width, height;
  };
  // A progressive JPEG is recognised without a size, so its name ends after "Picture " and it can
  // be neither shown nor saved. BMP can be shown but not saved. The RLE, colour-mapped, 32-bit and
  // id TGA variants and PPM are refused, with empty name and extension.
  const Case cases[] = {
      {"rose.bmp", true, "BMP Picture 70x46", "bmp", true, false, 70, 46},
      {"rose.gif", true, "GIF Picture 70x46", "gif", true, true, 70, 46},
      {"rose.jpg", true, "JPG Picture 70x46", "jpg", true, true, 70, 46},
      {"rose-progressive.jpg", true, "JPG Picture ", "jpg", false, false, 0, 0},
      {"rose-top.tga", true, "TGA Bitmap : 70x46 (24 Bits/Pixel)", "tga", true, true, 70, 46},
      {"rose-bottom.tga", true, "TGA Bitmap : 70x46 (24 Bits/Pixel)", "tga", true, true, 70, 46},
      {"rose-grey.tga", true, "TGA Bitmap : 70x46 (8 Bits/Pixel)", "tga", true, true, 70, 46},
      {"rose-rle.tga", false, "", "", false, false, 0, 0},
      {"rose-cmap.tga", false, "", "", false, false, 0, 0},
      {"rose-32.tga", false, "", "", false, false, 0, 0},
      {"rose-id.tga", false, "", "", false, false, 0, 0},
      {"rose.ppm", false, "", "", false, false, 0, 0},
  };
  // Reusing one handler also checks that each file clears what the previous one set.
  CImageFiles images({}, nullptr);  // one handler for every file, as the window keeps it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(images.Initialize(picturesFixture(c.file)), c.recognised);
    EXPECT_EQ(images.Name(), c.name);
    EXPECT_EQ(images.Information(), c.name);
    EXPECT_EQ(images.Extension(), c.extension);
    EXPECT_EQ(images.IsAble2Show(), c.show);
    EXPECT_EQ(images.IsAble2Save(), c.save);
    EXPECT_EQ(images.Width(), c.width);
    EXPECT_EQ(images.Height(), c.height);
  }
}

TEST_F(ImageFilesFixture, HeadersMadeByHand) {
  // The start marker and zeros fill 65537 bytes. A start-of-frame marker follows, with its length
  // and precision, then height 200 and width 320 as big-endian 16-bit values.
  Bytes bigJpeg = {0xFF, 0xD8};
  bigJpeg.resize(65537, 0);
  bigJpeg.insert(bigJpeg.end(), {0xFF, 0xC0, 0, 17, 8, 0, 200, 1, 64});  // the pair straddles the first read block
  struct Case {
    const char* what;
    Bytes bytes;
    bool recognised;
    std::string name;
    bool show;
  };
  // Sizes come from the headers. BMP width and height sit at offset 18 as signed 32-bit values, so
  // 0xFFFFFFD2 is -46. GIF sizes are little-endian 16-bit values read as signed, so 0xFFFF is -1.
  // PNG sizes are big-endian 32-bit values after IHDR. A JPEG or PNG whose size cannot be read is
  // still recognised, but has an empty size and cannot be shown; a marker with only one byte after
  // it gives 0x0.
  const Case cases[] = {
      {"BMP", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 70, 0, 0, 0, 0xD2, 0xFF, 0xFF, 0xFF},
       true, "BMP Picture 70x-46", true},
      {"BA", {'B', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0}, false, "", false},
      {"B alone", {'B'}, false, "", false},
      {"GIF", {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xC8, 0x00}, true, "GIF Picture 320x200", true},
      {"GIF signed sizes", {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0x00, 0x80}, true, "GIF Picture -1x-32768", true},
      {"GIX", {'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0}, false, "", false},
      {"JPEG", {0xFF, 0xD8, 0xFF, 0xE0, 0, 2, 0xFF, 0xC0, 0, 17, 8, 0, 200, 1, 64, 3}, true, "JPG Picture 320x200", true},
      {"JPEG marker past a block", bigJpeg, true, "JPG Picture 320x200", true},
      {"JPEG marker in the last byte pair", {0xFF, 0xD8, 0, 0, 0xFF, 0xC0}, true, "JPG Picture ", false},
      {"JPEG marker one byte before the end", {0xFF, 0xD8, 0xFF, 0xC0, 0}, true, "JPG Picture 0x0", true},
      {"JPEG FF FF C0 is no marker", {0xFF, 0xD8, 0xFF, 0xFF, 0xC0, 0, 17, 8, 0, 200, 1, 64}, true, "JPG Picture ", false},
      {"JPEG start only", {0xFF, 0xD8}, true, "JPG Picture ", false},
      {"not JPEG", {0xFF, 0xD9, 0xFF, 0xC0, 0, 17, 8, 0, 200, 1, 64}, false, "", false},
      {"PNG", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 1, 64, 0, 0, 0, 200},
       true, "PNG Picture 320x200", true},
      {"PNG without IHDR first", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'D', 'A', 'T', 0, 0, 1, 64, 0, 0, 0, 200},
       true, "PNG Picture ", false},
      {"PNG cut in IHDR", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 1}, true, "PNG Picture ", false},
      {"not PNG", {0x89, 'P', 'N', 'X', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 1, 64, 0, 0, 0, 200}, false, "", false},
      {"empty", {}, false, "", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own file name, so the answer kept for a path never carries over.
    EXPECT_EQ(images.Initialize(file("h" + std::to_string(n++), c.bytes)), c.recognised);
    EXPECT_EQ(images.Name(), c.name);
    EXPECT_EQ(images.IsAble2Show(), c.show);
  }
}

TEST_F(ImageFilesFixture, TheSamePathAnswersTheFirstAnswerWithoutReading) {
  const std::string path = file("p.gif", {'G', 'I', 'F', '8', '9', 'a', 2, 0, 3, 0});
  ASSERT_TRUE(images.Initialize(path));
  // The bytes change in a way the handler does not notice, so the first GIF answer still stands.
  testsupport::overwriteUnnoticed(path, Bytes(10, 'x'));
  EXPECT_TRUE(images.Initialize(path));
  EXPECT_EQ(images.Name(), "GIF Picture 2x3");
  // A save over the file (a new file under the name) or an edit makes it
  // another file, read afresh.
  testsupport::replaceFile(path, {'G', 'I', 'F', '8', '9', 'a', 4, 0, 5, 0});
  EXPECT_TRUE(images.Initialize(path));
  EXPECT_EQ(images.Name(), "GIF Picture 4x5");
  testsupport::writeFile(path, {'B', 'M'});
  EXPECT_TRUE(images.Initialize(path));
  EXPECT_EQ(images.Extension(), "bmp");
  // A missing file and a directory are both refused.
  EXPECT_FALSE(images.Initialize((dir / "missing.gif").string()));
  EXPECT_FALSE(images.Initialize(dir.path().string()));
}

TEST_F(ImageFilesFixture, TgaPreviewTakesThePicturesSize) {
  const auto rose = testing::readPpm(testsupport::fixture("pictures/rose.ppm"));
  ASSERT_TRUE(rose);
  ASSERT_TRUE(images.Initialize(picturesFixture("rose-top.tga")));
  // The preview starts at 5 × 5, so the test can see Show resize it to the picture.
  core::MemoryPicture preview(5, 5);
  EXPECT_TRUE(images.Show(&preview));
  EXPECT_EQ(preview.width(), 70);
  EXPECT_EQ(preview.height(), 46);
  EXPECT_EQ(preview.pixels(), rose->pixels);
  EXPECT_TRUE(images.Show(&preview));  // shown again from the built picture
  EXPECT_EQ(preview.pixels(), rose->pixels);
  // TGA pixels never go through the decoder.
  EXPECT_TRUE(decoder.paths.empty());
}

TEST_F(ImageFilesFixture, OtherPicturesAreDrawnAtTheDecodedSize) {
  // The header claims 2^31 - 1 × 2^31 - 1 pixels; only the decoded size counts.
  const std::string path = file("p.bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F});
  ASSERT_TRUE(images.Initialize(path));
  core::MemoryPicture preview(1, 1);
  EXPECT_TRUE(images.Show(&preview));
  EXPECT_EQ(preview.width(), 3);
  EXPECT_EQ(preview.height(), 2);
  EXPECT_EQ(preview.pixels(), decoder.picture->pixels);
  // The decoder is asked once, with the path given to Initialize.
  EXPECT_EQ(decoder.paths, std::vector<std::string>{path});

  // Nothing decoded (or no decoder at all): the preview stays as it was.
  decoder.picture.reset();
  ASSERT_TRUE(images.Initialize(file("q.bmp", {'B', 'M'})));
  preview.clear(kMarker);
  EXPECT_FALSE(images.Show(&preview));
  EXPECT_EQ(preview.pixels(), std::vector<Rgb>(6, kMarker));
  // A handler without a decoder recognises the file but draws nothing.
  CImageFiles blind({}, nullptr);
  ASSERT_TRUE(blind.Initialize(path));
  EXPECT_FALSE(blind.Show(&preview));
  EXPECT_EQ(preview.pixels(), std::vector<Rgb>(6, kMarker));
}

TEST_F(ImageFilesFixture, WhatCannotBeShownIsNotDrawn) {
  core::MemoryPicture preview(2, 3);
  preview.clear(kMarker);
  ASSERT_TRUE(images.Initialize(picturesFixture("rose-progressive.jpg")));
  // The progressive JPEG has no size, so Show gives up before asking the decoder.
  EXPECT_FALSE(images.Show(&preview));
  EXPECT_TRUE(decoder.paths.empty());
  // A file nothing recognises after a TGA: its old picture is not shown.
  ASSERT_TRUE(images.Initialize(picturesFixture("rose-top.tga")));
  ASSERT_FALSE(images.Initialize(picturesFixture("rose-rle.tga")));
  EXPECT_FALSE(images.Show(&preview));
  EXPECT_EQ(preview.pixels(), std::vector<Rgb>(6, kMarker));
  // A TGA whose pixels are missing leaves the preview alone too.
  ASSERT_TRUE(images.Initialize(file("short.tga", testing::rawTga({.width = 30000, .height = 30000}))));
  EXPECT_FALSE(images.Show(&preview));
  EXPECT_EQ(preview.width(), 2);
}

TEST_F(ImageFilesFixture, GifIsSavedAsBmpAndReadsBack) {
  const std::string path = file("rose.gif", {'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0});
  ASSERT_TRUE(images.Initialize(path));
  core::MemoryPicture preview;
  images.Show(&preview);
  // The dialog's next answer is set before SaveAs opens it.
  dialog.choose((dir / "out.bmp").string());
  EXPECT_TRUE(images.SaveAs());
  ASSERT_EQ(dialog.shown.size(), 1u);
  // The suggested name is the source file's with its extension made bmp. No overwrite question is
  // asked, because out.bmp did not exist.
  EXPECT_EQ(dialog.shown[0].fileName, "rose.bmp");
  EXPECT_EQ(dialog.shown[0].filter, "Bitmap 24 bits (*.bmp)|*.bmp");
  EXPECT_TRUE(messages.questions.empty());
  const auto saved = testing::readBmp24(dir / "out.bmp");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width, 3);
  EXPECT_EQ(saved->height, 2);
  EXPECT_EQ(saved->pixels, decoder.picture->pixels);
}

TEST_F(ImageFilesFixture, SavingOverAFileAsksFirst) {
  const std::string path = file("p.gif", {'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0});
  const std::string out = file("out.bmp", {'o', 'l', 'd'});
  ASSERT_TRUE(images.Initialize(path));

  // Cancelling the dialog makes SaveAs false. Answering No to the overwrite question makes it
  // true, with the old file untouched.
  dialog.cancel();
  EXPECT_FALSE(images.SaveAs());
  dialog.choose(out);
  messages.answers.push_back(false);
  EXPECT_TRUE(images.SaveAs());  // No: nothing written
  EXPECT_EQ(testsupport::readText(out), "old");
  // The question names the chosen path and carries the handler's message title.
  EXPECT_EQ(messages.questions, std::vector<std::string>{core::overwriteQuestion(out)});

  EXPECT_EQ(messages.questionTitles, std::vector<std::string>{core::kHandlerMessageTitle});

  // A picture that cannot be decoded: nothing is asked, the old file stays
  // and the user is told why.
  decoder.picture.reset();
  ASSERT_TRUE(images.Initialize(file("q.gif", {'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0})));
  dialog.choose(out);
  // Decoding fails before the question, so the count of questions stays at one and a message gives
  // the reason.
  EXPECT_FALSE(images.SaveAs());
  EXPECT_EQ(testsupport::readText(out), "old");
  EXPECT_EQ(messages.questions.size(), 1u);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].text, "Cannot write " + out + ": the picture cannot be decoded");
  EXPECT_EQ(messages.messages[0].title, core::kHandlerMessageTitle);

  decoder.picture = core::DecodedPicture{1, 1, {{5, 6, 7}}};
  dialog.choose(out);
  // Yes writes over the old file with the single decoded pixel.
  messages.answers.push_back(true);
  EXPECT_TRUE(images.SaveAs());
  EXPECT_EQ(testing::readBmp24(out)->pixels, std::vector<Rgb>{(Rgb{5, 6, 7})});
}

TEST_F(ImageFilesFixture, AFailedWriteSaysWhy) {
  ASSERT_TRUE(images.Initialize(file("p.gif", {'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0})));
  // The missing folder makes the write fail after the dialog. Only the start of the message,
  // "Cannot write", the path and a colon, is checked.
  const std::string out = (dir / "no such folder/out.bmp").string();
  dialog.choose(out);
  EXPECT_FALSE(images.SaveAs());
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].text.rfind("Cannot write " + out + ": ", 0), 0u) << messages.messages[0].text;
  EXPECT_EQ(messages.messages[0].title, "ZentharRipper");
  EXPECT_EQ(messages.messages[0].icon, core::MessageIcon::Critical);
}

TEST_F(ImageFilesFixture, TgaIsSavedWithoutBeingShownFirst) {
  const auto rose = testing::readPpm(testsupport::fixture("pictures/rose.ppm"));
  ASSERT_TRUE(images.Initialize(picturesFixture("rose-top.tga")));
  dialog.choose((dir / "rose.bmp").string());
  // SaveAs reads the TGA without a Show first, and the suggested name keeps the stem rose-top.
  EXPECT_TRUE(images.SaveAs());
  EXPECT_EQ(dialog.shown.at(0).fileName, "rose-top.bmp");
  const auto saved = testing::readBmp24(dir / "rose.bmp");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->pixels, rose->pixels);
}

TEST_F(ImageFilesFixture, PicturesThatCannotBeSavedAskNothing) {
  for (const char* name : {"rose.bmp", "rose-progressive.jpg"}) {
    ASSERT_TRUE(images.Initialize(picturesFixture(name)));
    EXPECT_FALSE(images.IsAble2Save());
    // Such pictures make SaveAs return true without opening the dialog.
    EXPECT_TRUE(images.SaveAs()) << name;
  }
  EXPECT_TRUE(dialog.shown.empty());
}

TEST(ImageFilesSuggestedName, ExtensionOfThePathBecomesBmp) {
  const std::pair<const char*, const char*> cases[] = {
      {"/d/rose.gif", "rose.bmp"},    {"/d/a.gif.gif", "a.bmp.bmp"}, {"/d/a.GIF", "a.bmp"},
      {"/d.x/noext", "noext"},        {"/d/x.", "x.bmp"},            {"plain.tga", "plain.bmp"},
      {"/d/a.tga.b.tga", "a.bmp.b.bmp"},
  };
  // The cases show the following. The directory is dropped. Each gif or tga after a dot becomes
  // bmp, GIF in capitals too. A trailing dot gets bmp, and a dot in a directory name is ignored.
  for (const auto& [path, name] : cases) EXPECT_EQ(CImageFiles::suggestedBmpName(path), name) << path;
}

}  // namespace
}  // namespace zen::images
