// PNG pictures, GIMP palettes and colour mapping: what the picture half of
// the round trip rests on.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <sstream>

#include <QImage>
#include <QImageReader>
#include <QBuffer>
#include <QByteArray>

#include "core/little_endian.h"
#include "images/colour_mapping.h"
#include "images/gimp_palette.h"
#include "images/palette.h"
#include "images/picture_conversion.h"
#include "images/planar_bitmap.h"
#include "images/planar_bitmap_writer.h"
#include "images/png_image.h"

namespace zen::images {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Decodes with Qt's PNG reader, a decoder separate from decodePng, so the files must be standard
// PNG and not only readable by their own writer; a null image means Qt refused the file.
QImage readWithQt(const Bytes& file) {
  QByteArray data(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
  QBuffer buffer(&data);
  QImageReader reader(&buffer, "png");
  return reader.read();
}

// Builds a picture of the given size and kind: RGB takes three bytes per pixel and the other kinds
// one, and only indexed pictures get a 256-entry palette.
PngPicture sample(PngKind kind, std::uint32_t w, std::uint32_t h) {
  PngPicture p{kind, w, h, {}, {}, {}, {}};
  p.pixels.resize(std::size_t{w} * h * (kind == PngKind::Rgb ? 3 : 1));
  // i * 7 + i / 13 keeps neighbouring bytes apart and shifts the step every 13 bytes; for example
  // i = 13 gives 91 + 1 = 92.
  for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
  // Entry i is (i, 255 - i, 3i mod 256), so every entry differs; entry 200 is (200, 55, 88).
  if (kind == PngKind::Indexed)
    for (int i = 0; i < 256; ++i) p.palette.push_back({std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 3)});
  return p;
}

TEST(Png, EachKindComesBackAndReadsInQtWithTheSameColours) {
  for (PngKind kind : {PngKind::Indexed, PngKind::Grey, PngKind::Rgb}) {
    SCOPED_TRACE(static_cast<int>(kind));
    PngPicture picture = sample(kind, 37, 11);
    // Only indexed pictures carry a game table, so for the other kinds the comparison below
    // expects it to come back empty.
    if (kind == PngKind::Indexed) picture.gameTable.assign(kGameTableSize, 0x5A);
    const Bytes file = encodePng(picture);
    const PngReadResult back = decodePng(file);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.picture.kind, kind);
    EXPECT_EQ(back.picture.pixels, picture.pixels);
    EXPECT_EQ(back.picture.palette, picture.palette);
    EXPECT_EQ(back.picture.gameTable, picture.gameTable);

    const QImage qt = readWithQt(file);
    ASSERT_FALSE(qt.isNull());
    ASSERT_EQ(qt.width(), 37);
    ASSERT_EQ(qt.height(), 11);
    // Samples rows 0, 5 and 10 and columns 0, 6 and so on up to 36, which is enough to catch a
    // wrong palette, channel order or row stride without comparing all 407 pixels.
    for (int y = 0; y < 11; y += 5)
      for (int x = 0; x < 37; x += 6) {
        // Row-major index; an RGB pixel i starts at byte 3 * i.
        const std::size_t i = std::size_t(y) * 37 + x;
        core::Rgb want;
        if (kind == PngKind::Indexed) want = picture.palette[picture.pixels[i]];
        else if (kind == PngKind::Grey) want = {picture.pixels[i], picture.pixels[i], picture.pixels[i]};
        else want = {picture.pixels[3 * i], picture.pixels[3 * i + 1], picture.pixels[3 * i + 2]};
        // Qt gives ARGB, and only the three colour channels are compared.
        const QRgb got = qt.pixel(x, y);
        EXPECT_EQ((core::Rgb{std::uint8_t(qRed(got)), std::uint8_t(qGreen(got)), std::uint8_t(qBlue(got))}), want);
      }
  }
}

// A PNG of only a signature and an IHDR chunk claiming `width` x `height`.
Bytes pngHeaderOnly(std::uint32_t width, std::uint32_t height, std::uint8_t colourType) {
  // Starts from a real one-pixel grey PNG, so the signature and chunk layout are those encodePng
  // writes, and only IHDR is patched.
  PngPicture small = sample(PngKind::Grey, 1, 1);
  Bytes file = encodePng(small);
  // IHDR data starts at byte 16; its CRC follows the 13 data bytes.
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    // PNG numbers are big-endian, with the most significant byte first.
    for (int i = 0; i < 4; ++i) file[at + i] = std::uint8_t(v >> (24 - 8 * i));
  };
  put32(16, width);
  put32(20, height);
  // In IHDR, bytes 16 to 23 hold the width and height, byte 24 the bit depth and byte 25 the
  // colour type (0 grey, 2 RGB in the PNG standard).
  file[25] = colourType;
  // Recomputes the standard CRC-32 (reflected polynomial 0xEDB88320, start and final value all
  // ones) over bytes 12 to 28, the chunk type and its 13 data bytes. The reader then gets past the
  // checksum and has to judge the sizes.
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 12; i < 29; ++i) {
    crc ^= file[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  // The CRC follows the 13 data bytes, at 16 + 13 = 29.
  put32(29, ~crc);
  return file;
}

TEST(Png, HostileAndBrokenFilesAreRefusedWithAReason) {
  struct Case {
    const char* what;
    Bytes file;
    const char* reason;
  };
  Bytes truncated = encodePng(sample(PngKind::Rgb, 64, 64));
  // Half of a 64 x 64 RGB file keeps the header, so the decoder runs out of bytes partway through.
  truncated.resize(truncated.size() / 2);
  // 30000 x 30000 is within libpng's side limit, so IHDR passes and decodePng itself refuses the
  // size. 2^30 on a side is already refused while IHDR is read, and the message then names IHDR.
  const Case cases[] = {
      {"not a PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, "not a PNG file"},
      {"huge within the side limit", pngHeaderOnly(30000, 30000, 2), "more than the"},
      {"huge beyond libpng's limit", pngHeaderOnly(1u << 30, 1u << 30, 0), "IHDR"},
      {"cut in the middle", truncated, "ends early"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PngReadResult r = decodePng(c.file);
    EXPECT_FALSE(r.ok);
    // Only a fragment of the message is required, so its wording around that fragment may change.
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
  }
}

// Builds a table whose first, second and third colours all differ, with top bytes that vary. The
// third colours' low byte is 255 - i, so all 256 shown colours are distinct. Entry 3 is first
// 0x01030303, second 0x00090603 and third 0xAB030FFC.
images::PaletteTable distinctTable() {
  images::PaletteTable table{};
  for (std::uint32_t i = 0; i < 256; ++i)
    table[i] = {0x01000000u | (i * 0x10101u), 0x00030201u * (i & 7), (0xAB000000u * (i & 1)) | (i << 16) | ((i * 5 & 255) << 8) | (255 - i)};
  return table;
}

TEST(BitmapPng, ABitmapWithPaletteAndSecondPlaneComesBackByteForByte) {
  images::PlanarBitmapImage image;
  image.width = 9;
  image.height = 4;
  // Both planes get 36 bytes, one per pixel of 9 x 4; the second plane counts down, so it never
  // equals the first.
  for (std::uint32_t i = 0; i < 36; ++i) {
    image.colourPlane.push_back(std::uint8_t(i * 7));
    image.secondPlane.push_back(std::uint8_t(255 - i));
  }
  image.palette = distinctTable();
  const Bytes original = images::writePlanarBitmap(image);

  // The export is expected to hold the colour plane as the main PNG and the second plane as a PNG
  // of its own.
  const core::Conversion exported = bitmapToPng(original);
  ASSERT_TRUE(exported.ok) << exported.error;
  ASSERT_EQ(exported.files.size(), 2u);
  EXPECT_EQ(exported.files[0].suffix, ".png");
  EXPECT_EQ(exported.files[1].suffix, ".plane2.png");
  // The second plane goes back in as the extra file, and the options are left empty, unlike the
  // mapping test that passes a table.
  const core::Conversion back = pngToBitmap(exported.files[0].bytes, {exported.files[1].bytes}, {});
  ASSERT_TRUE(back.ok) << back.error;
  // The whole file: pixel block and palette block, first and second colours and top bytes included.
  EXPECT_EQ(back.files[0].bytes, original);
}

TEST(BitmapPng, AnEditorThatDropsThePrivateChunkStillGivesThePixelsAndThirdColours) {
  images::PlanarBitmapImage image;
  image.width = 5;
  image.height = 3;
  image.colourPlane = {0, 1, 2, 3, 4, 250, 251, 252, 253, 254, 9, 8, 7, 6, 5};
  image.palette = distinctTable();
  const core::Conversion exported = bitmapToPng(images::writePlanarBitmap(image));
  ASSERT_TRUE(exported.ok);
  PngReadResult png = decodePng(exported.files[0].bytes);
  // Clearing both private fields models an editor that keeps only standard chunks, leaving the
  // indexed pixels and the PNG palette.
  png.picture.gameTable.clear();
  png.picture.bitmapRest.clear();
  // Re-encoding without those fields makes pngToBitmap rebuild the bitmap from pixels and palette
  // alone.
  const core::Conversion back = pngToBitmap(encodePng(png.picture), {}, {});
  ASSERT_TRUE(back.ok) << back.error;
  const auto read = images::readPlanarBitmap(back.files[0].bytes, images::kExplorerReading);
  ASSERT_EQ(read.status, images::ReadStatus::Ok);
  EXPECT_EQ(read.bitmap.colourPlane, image.colourPlane);
  // Only the third colours are expected back; the first and second colours and the top bytes went
  // with the private chunk.
  EXPECT_EQ(read.bitmap.colours, images::thirdColours(*image.palette));
}

// `png` with its chunk `name` changed by `change` (the chunk's CRC made
// right again, as a tool that rewrites chunks would), or without the chunk
// when `change` empties it.
Bytes withChunk(const Bytes& png, const char* name, const std::function<void(Bytes&)>& change) {
  // The 8-byte PNG signature is copied unchanged.
  Bytes out(png.begin(), png.begin() + 8);
  // Each chunk is a 4-byte big-endian length, a 4-byte type, its data and a 4-byte CRC, 12 +
  // length bytes in all; the loop stops once fewer than 12 bytes remain.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
                                 std::uint32_t{png[at + 2]} << 8 | png[at + 3];
    Bytes type(png.begin() + at + 4, png.begin() + at + 8);
    Bytes data(png.begin() + at + 8, png.begin() + at + 8 + length);
    at += 12 + length;
    // The type is compared as four raw bytes, so name must hold at least four characters.
    if (std::memcmp(type.data(), name, 4) == 0) {
      change(data);
      // An emptied chunk is left out whole rather than written with length 0.
      if (data.empty()) continue;
    }
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(data.size() >> (8 * i)));
    Bytes crcInput = type;
    crcInput.insert(crcInput.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length, and zlib's crc32 is the same CRC-32
    // the PNG standard uses.
    const auto crc = static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), crcInput.data(), static_cast<uInt>(crcInput.size())));
    out.insert(out.end(), crcInput.begin(), crcInput.end());
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  }
  return out;
}

// The rest of the file is taken only when it matches its check: one cut
// short (its palette block would lose its end) is set aside with a note and
// the bitmap built anew; a picture written before the check has none and
// its rest is taken as it is.
TEST(BitmapPng, ARestThatDoesNotMatchItsCheckIsSetAside) {
  images::PlanarBitmapImage image;
  image.width = 6;
  image.height = 2;
  image.colourPlane = {0, 1, 2, 3, 4, 5, 250, 251, 252, 253, 254, 9};
  image.palette = distinctTable();
  const Bytes original = images::writePlanarBitmap(image);
  const core::Conversion exported = bitmapToPng(original);
  ASSERT_TRUE(exported.ok);

  // Five bytes are cut from the rest and its CRC is made right, so the PNG stays well formed while
  // the rest no longer matches the separate check chunk.
  const Bytes cut = withChunk(exported.files[0].bytes, kBitmapRestChunk, [](Bytes& rest) { rest.resize(rest.size() - 5); });
  const core::Conversion fromCut = pngToBitmap(cut, {}, {});
  ASSERT_TRUE(fromCut.ok) << fromCut.error;
  // The conversion still succeeds; the note explains, and the rebuilt bitmap keeps its palette,
  // colour plane and third colours.
  EXPECT_NE(fromCut.note.find("does not match its check"), std::string::npos) << fromCut.note;
  const auto read = images::readPlanarBitmap(fromCut.files[0].bytes, images::kExplorerReading);
  ASSERT_EQ(read.status, images::ReadStatus::Ok);
  EXPECT_TRUE(read.bitmap.hasPalette);
  EXPECT_EQ(read.bitmap.colourPlane, image.colourPlane);
  EXPECT_EQ(read.bitmap.colours, images::thirdColours(*image.palette));

  // Without the check chunk, the rest is taken as it stands, so the original bytes come back with
  // no note.
  const Bytes unchecked = withChunk(exported.files[0].bytes, kBitmapRestCheckChunk, [](Bytes& check) { check.clear(); });
  const core::Conversion fromOld = pngToBitmap(unchecked, {}, {});
  ASSERT_TRUE(fromOld.ok) << fromOld.error;
  EXPECT_EQ(fromOld.files[0].bytes, original);
  EXPECT_EQ(fromOld.note, "");
}

TEST(BitmapPng, AnRgbPictureMappedToAGivenPaletteTakesItsThirdColours) {
  // The first and second colours of the table differ from the third, the ones shown.
  const images::PaletteTable table = distinctTable();
  // The colours an RGB picture would show; distinctTable makes all 256 differ, so each maps back
  // to one index.
  const auto shown = images::thirdColours(table);
  const Bytes indices{7, 200, 0, 255, 31, 128};
  PngPicture picture{PngKind::Rgb, 3, 2, {}, {}, {}, {}};
  // Each pixel is the exact shown colour of its index, so nearest-colour mapping has to land on
  // that index with no error.
  for (std::uint8_t i : indices) picture.pixels.insert(picture.pixels.end(), {shown[i].r, shown[i].g, shown[i].b});
  // The table passed in the options is the palette the RGB pixels are mapped to.
  const core::Conversion c = pngToBitmap(encodePng(picture), {}, {table, false, {}});
  ASSERT_TRUE(c.ok) << c.error;
  const auto read = images::readPlanarBitmap(c.files[0].bytes, images::kExplorerReading);
  ASSERT_EQ(read.status, images::ReadStatus::Ok);
  EXPECT_EQ(read.bitmap.colourPlane, indices);
  EXPECT_EQ(read.bitmap.colours, shown);
}

TEST(BitmapPng, RefusedBitmapsAndSecondPlanesSayWhy) {
  // A 4 x 4 bitmap with one byte per pixel, 16 pixel bytes, and no palette.
  images::PlanarBitmapImage image{4, 4, Bytes(16, 1), {}, std::nullopt};
  Bytes cut = images::writePlanarBitmap(image);
  // With no palette block after it, cutting 3 bytes leaves the pixel block short.
  cut.resize(cut.size() - 3);
  EXPECT_EQ(bitmapToPng(cut).error, "the file ends inside the pixel block");
  EXPECT_EQ(bitmapToPng(Bytes(100, 0)).error, "not a planar bitmap");

  const Bytes picture = encodePng(sample(PngKind::Grey, 4, 4));
  // A second plane must have the picture's size and be grey, and the messages give both sizes as
  // width x height.
  EXPECT_EQ(pngToBitmap(picture, {encodePng(sample(PngKind::Grey, 4, 5))}, {}).error,
            "the second plane is 4 x 5, the picture 4 x 4");
  EXPECT_EQ(pngToBitmap(picture, {encodePng(sample(PngKind::Rgb, 4, 4))}, {}).error,
            "the second plane is not a grey picture");
}

TEST(ColourMapping, FewColoursGetExactlyTheirOwnPaletteAndMapExactly) {
  Bytes rgb;
  const core::Rgb colours[] = {{255, 0, 0}, {0, 128, 0}, {10, 20, 30}, {200, 200, 10}};
  for (int i = 0; i < 40; ++i) {
    // (i * 3 + i / 4) % 4 shuffles the four colours. Each run of four pixels holds all four, so
    // each colour appears 10 times; i = 5 gives (15 + 1) % 4 = 0.
    const core::Rgb c = colours[(i * 3 + i / 4) % 4];
    rgb.insert(rgb.end(), {c.r, c.g, c.b});
  }
  // Four distinct colours with room for 256 must give exactly those four entries.
  const auto palette = medianCutPalette(rgb, 256);
  ASSERT_EQ(palette.size(), 4u);
  // Width 8 makes the 40 pixels 5 rows, and without dithering each pixel must map to its exact
  // colour.
  const Bytes indices = mapToPalette(rgb, 8, palette, false);
  for (std::size_t i = 0; i < indices.size(); ++i)
    EXPECT_EQ(palette[indices[i]], (core::Rgb{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]}));
}

TEST(ColourMapping, ManyColoursAreCutTo256AndDitheringKeepsTheAverage) {
  // A smooth gradient of far more than 256 colours.
  const std::uint32_t w = 256, h = 64;
  Bytes rgb;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) rgb.insert(rgb.end(), {std::uint8_t(x), std::uint8_t(y * 4), std::uint8_t((x + y) / 2)});
  const auto palette = medianCutPalette(rgb, 256);
  EXPECT_EQ(palette.size(), 256u);

  // Against a palette of four greys, dithering keeps the local average near the
  // picture's; the nearest colour alone cannot.
  const std::vector<core::Rgb> greys = {{0, 0, 0}, {85, 85, 85}, {170, 170, 170}, {255, 255, 255}};
  Bytes grey;
  // Every row is the same grey ramp from 0 to 255, left to right.
  for (std::uint32_t i = 0; i < w * h; ++i) grey.insert(grey.end(), 3, std::uint8_t(i % w));
  // Measures error per 16-column strip as the distance between the mean grey wanted and the mean
  // shown, then averages over the 16 strips; only red is read, as every palette colour is grey.
  const auto meanError = [&](const Bytes& indices) {
    double total = 0;
    for (std::uint32_t x0 = 0; x0 < w; x0 += 16) {
      double want = 0, got = 0;
      for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = x0; x < x0 + 16; ++x) want += grey[3 * (y * w + x)], got += greys[indices[y * w + x]].r;
      total += std::abs(want - got) / (16.0 * h);
    }
    return total / (w / 16);
  };
  const double plain = meanError(mapToPalette(grey, w, greys, false));
  const double dithered = meanError(mapToPalette(grey, w, greys, true));
  EXPECT_LT(dithered, 2.0);
  // Dithering must stay under 2 on average, and the nearest colour alone must be over three times
  // worse.
  EXPECT_GT(plain, 3 * dithered);
}

TEST(ColourMapping, TheNearestColourIsJudgedInLabAndTiesGoToTheLowerIndex) {
  struct Case {
    const char* what;
    std::vector<core::Rgb> palette;
    Bytes pixel;
    std::uint8_t index;
  };
  // In the last two cases entries 1 and 2 are equal, and the expected index is 1, the lower one of
  // the tie.
  const Case cases[] = {
      // Mid grey is 94 from the purple and 217 from the near-black in RGB, but
      // 78 and 52 apart in Lab: the eye's measure picks the dark colour.
      {"Lab, not RGB", {{136, 48, 176}, {0, 8, 0}}, {128, 128, 128}, 1},
      {"a colour held twice", {{0, 0, 0}, {90, 20, 200}, {90, 20, 200}, {255, 255, 255}}, {90, 20, 200}, 1},
      {"near a colour held twice", {{255, 255, 255}, {50, 50, 50}, {50, 50, 50}}, {40, 40, 40}, 1},
  };
  // Each pixel is a one-pixel picture of width 1, mapped without dithering.
  for (const Case& c : cases) EXPECT_EQ(mapToPalette(c.pixel, 1, c.palette, false)[0], c.index) << c.what;
}

TEST(GimpPalette, PalettesComeBackAndBadLinesAreNamed) {
  images::PaletteTable table = distinctTable();
  // The top byte of a colour value plays no part in a colour: only the file in the comments keeps it.
  for (auto& e : table) e.first &= 0xFFFFFF, e.second &= 0xFFFFFF, e.third &= 0xFFFFFF;
  // withTop keeps the top bytes, so a read with the comments intact must restore every byte.
  images::PaletteTable withTop = distinctTable();
  // Three files are expected: the swatch PNG, the GIMP text and a third file that gimpToPalette
  // takes as its second argument.
  const core::Conversion exported = paletteToStandard(images::writePalette(withTop), "test");
  ASSERT_TRUE(exported.ok) << exported.error;
  ASSERT_EQ(exported.files.size(), 3u);
  EXPECT_EQ(exported.files[0].suffix, ".swatch.png");
  const PngReadResult swatch = decodePng(exported.files[0].bytes);
  ASSERT_TRUE(swatch.ok);
  EXPECT_EQ(swatch.picture.width, 256u);
  // With 16-pixel cells, 16 to a row, pixel (35, 17) lies in cell row 17 / 16 = 1 and column 35 /
  // 16 = 2, so it holds index 16 * 1 + 2 = 18.
  EXPECT_EQ(swatch.picture.pixels[17 * 256 + 35], 16 + 2);  // row of cells 1, column of cells 2

  const core::Conversion back = gimpToPalette(exported.files[1].bytes, exported.files[2].bytes);
  ASSERT_TRUE(back.ok) << back.error;
  EXPECT_EQ(back.files[0].bytes, images::writePalette(withTop));
  // An editor that drops the comments keeps the colours alone.
  std::string plain, line;
  std::istringstream lines(std::string(exported.files[1].bytes.begin(), exported.files[1].bytes.end()));
  // Every line with the file-comment prefix is dropped, as an editor keeping only colours would
  // do.
  while (std::getline(lines, line))
    if (!line.starts_with(kFileCommentPrefix)) plain += line + "\n";
  const core::Conversion colours = gimpToPalette(Bytes(plain.begin(), plain.end()), exported.files[2].bytes);
  ASSERT_TRUE(colours.ok) << colours.error;
  EXPECT_EQ(colours.files[0].bytes, images::writePalette(table));
  // One line of the file lost: the check notices, and the colours alone
  // count; without the check line (a palette written before it) the file in
  // the comments is taken as it is.
  std::string lostLine, unchecked;
  int fileLines = 0;
  std::istringstream again(std::string(exported.files[1].bytes.begin(), exported.files[1].bytes.end()));
  while (std::getline(again, line)) {
    // Only the second file-comment line is dropped, counting from one.
    if (!(line.starts_with(kFileCommentPrefix) && ++fileLines == 2)) lostLine += line + "\n";
    // Only the check line is dropped, and every file-comment line stays.
    if (!line.starts_with(kFileCheckPrefix)) unchecked += line + "\n";
  }
  const core::Conversion damaged = gimpToPalette(Bytes(lostLine.begin(), lostLine.end()), exported.files[2].bytes);
  ASSERT_TRUE(damaged.ok) << damaged.error;
  EXPECT_EQ(damaged.files[0].bytes, images::writePalette(table));
  // The damaged copy of the file is set aside, the colours are still used, and a note says why.
  EXPECT_NE(damaged.note.find("does not match its check"), std::string::npos) << damaged.note;
  const core::Conversion old = gimpToPalette(Bytes(unchecked.begin(), unchecked.end()), exported.files[2].bytes);
  ASSERT_TRUE(old.ok) << old.error;
  EXPECT_EQ(old.files[0].bytes, images::writePalette(withTop));

  const auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  struct Case {
    std::string file;
    std::string error;
  };
  // Errors name the line counted from 1, or 0 for an empty file; a colour line needs three numbers
  // from 0 to 255 and may carry a name after them.
  const Case cases[] = {
      {"JASC-PAL\n", "line 1: not a GIMP palette (no \"GIMP Palette\" line)"},
      {"GIMP Palette\nName: x\n1 2\n", "line 3: not a colour (three numbers 0-255)"},
      {"GIMP Palette\n1 2 256 too bright\n", "line 2: not a colour (three numbers 0-255)"},
      {"GIMP Palette\n-1 2 3\n", "line 2: not a colour (three numbers 0-255)"},
      {"", "line 0: the file is empty"},
  };
  for (const Case& c : cases) EXPECT_EQ(readGimpPalette(text(c.file), 256).error, c.error) << c.file;
  std::string many = "GIMP Palette\n";
  for (int i = 0; i < 257; ++i) many += "1 2 3\n";
  EXPECT_EQ(readGimpPalette(text(many), 256).error, "line 258: more than 256 colours");
  // Fewer colours than 256: the rest are black.
  const core::Conversion few = gimpToPalette(text("GIMP Palette\r\n#\r\n 10  20  30\tsky\r\n"), std::nullopt);
  ASSERT_TRUE(few.ok) << few.error;
  const images::Palette p = images::readPalette(few.files[0].bytes);
  // (10, 20, 30) packs red into the low byte, 0x1E140A, and all three colours of the entry get
  // that value.
  EXPECT_EQ(p.entries[0], (images::PaletteEntry{0x1E140A, 0x1E140A, 0x1E140A}));
  EXPECT_EQ(p.entries[1], images::PaletteEntry{});
}

}  // namespace
}  // namespace zen::images
