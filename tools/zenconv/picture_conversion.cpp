/*
 * Converts the game's planar bitmaps and palettes to PNG and GIMP palette files, and converts
 * those files back. On export, bitmapToPng writes the colour plane as an indexed PNG when the
 * bitmap has a palette and as a grey PNG when it has none. It also stores the raw palette table
 * bytes in the PNG's gameTable and writes any second plane as its own grey PNG. paletteToStandard
 * writes a swatch picture and two .gpl files. On import, pngToBitmap and gimpToPalette rebuild the
 * tables, reusing the kept game table only while the picture still matches it.
 */
#include "tools/zenconv/picture_conversion.h"

#include <algorithm>

#include "core/little_endian.h"
#include "images/planar_bitmap.h"
#include "images/planar_bitmap_writer.h"
#include "tools/zenconv/colour_mapping.h"
#include "tools/zenconv/gimp_palette.h"
#include "tools/zenconv/png_image.h"

namespace zen::zenconv {

namespace {

// Export reads exactly the picture's pixels, its palette as the format code
// says, and refuses a pixel block that the file cuts short: what is exported
// is what the file holds.
constexpr images::ReadOptions kExportReading{images::PaletteDetection::ByFormatCode,
                                             images::PixelCount::WidthTimesHeight, images::ZeroBytesPerPixel::OneByte,
                                             images::ShortPixelBlock::Refuse};

// The swatch is 16 cells by 16 cells, so with 16-pixel cells it measures 256 x 256 pixels.
constexpr std::size_t kSwatchCell = 16;  // pixels per side of one colour's square

// Each entry becomes three little-endian 32-bit values: first, second, third, in table order.
// These bytes are what pngToBitmap later hands back to readPaletteTable.
std::vector<std::uint8_t> tableBytes(const images::PaletteTable& table) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(images::kPaletteTableSize);
  for (const images::PaletteEntry& e : table) {
    core::putU32le(bytes, e.first);
    core::putU32le(bytes, e.second);
    core::putU32le(bytes, e.third);
  }
  return bytes;
}

// Copies at most as many colours as the table holds and ignores any extra. Entries past the last
// colour stay zero-initialised, and each colour is written into all three slots, so first and
// second equal third.
images::PaletteTable tableOfColours(std::span<const core::Rgb> colours) {
  images::PaletteTable table{};
  for (std::size_t i = 0; i < colours.size() && i < table.size(); ++i) {
    const images::ColourValue v = images::toColourValue(colours[i]);
    table[i] = {v, v, v};
  }
  return table;
}

// `which` picks one of the entry's three colours through a pointer to member. Each colour is named
// after its position, so label "first" at position 3 gives "first 3".
std::vector<NamedColour> named(std::span<const images::PaletteEntry> entries,
                               images::ColourValue images::PaletteEntry::*which, const std::string& label) {
  std::vector<NamedColour> colours;
  for (std::size_t i = 0; i < entries.size(); ++i)
    colours.push_back({images::toRgb(entries[i].*which), label + " " + std::to_string(i)});
  return colours;
}

// Ok gives an empty text. BadSize, and any status the switch does not return for, ends in the size
// message, with width and height printed as signed 32-bit numbers.
std::string readStatusText(images::ReadStatus status, const images::BitmapHeader& header) {
  switch (status) {
    case images::ReadStatus::Ok: return {};
    case images::ReadStatus::NotPlanarBitmap: return "not a planar bitmap";
    case images::ReadStatus::PixelBlockTruncated: return "the file ends inside the pixel block";
    case images::ReadStatus::BadSize:
      break;
  }
  return "the picture's size " + std::to_string(static_cast<std::int32_t>(header.width)) + " x " +
         std::to_string(static_cast<std::int32_t>(header.height)) + " cannot be converted";
}

}  // namespace

// Fails with readStatusText's message when the read is not Ok. Otherwise the result is a ".png" of
// the colour plane, plus a ".plane2.png" when a second plane exists.
Conversion bitmapToPng(std::span<const std::uint8_t> file) {
  images::BitmapReadResult read = images::readPlanarBitmap(file, kExportReading);
  if (read.status != images::ReadStatus::Ok) return Conversion::failed(readStatusText(read.status, read.bitmap.header));
  images::PlanarBitmap& bitmap = read.bitmap;
  const images::BitmapHeader& header = bitmap.header;

  // The result starts out as a success with no files and no note; the files and the note are added
  // below.
  Conversion result{true, {}, {}, {}};
  PngPicture picture;
  picture.width = header.width;
  picture.height = header.height;
  // The colour plane is moved out of the bitmap, which is not read for its pixels again.
  picture.pixels = std::move(bitmap.colourPlane);
  // With a palette, the PNG is indexed on the bitmap's colours; without one, the pixel bytes are
  // stored as grey values.
  if (bitmap.hasPalette) {
    picture.kind = PngKind::Indexed;
    picture.palette.assign(bitmap.colours.begin(), bitmap.colours.end());
    // The table as the file holds it (bytes past its end read as 0).
    const std::uint64_t tableOffset = std::uint64_t{images::kBitmapHeaderSize} + header.dataSize + images::kPaletteHeaderSize;
    // The table sits behind the pixel block, at header size + dataSize + palette header size,
    // summed in 64 bits. When that offset is at or past the file's end, an empty span is passed
    // instead.
    const auto rest = tableOffset < file.size() ? file.subspan(static_cast<std::size_t>(tableOffset)) : file.last(0);
    // Keeping the raw table lets pngToBitmap restore the first and second colours, which the PNG
    // palette cannot carry.
    picture.gameTable = tableBytes(images::readPaletteTable(rest));
  } else {
    picture.kind = PngKind::Grey;
  }
  result.files.push_back({".png", encodePng(picture)});
  // The second plane has the picture's own width and height and is written as a separate grey
  // picture.
  if (!bitmap.secondPlane.empty()) {
    PngPicture plane{PngKind::Grey, header.width, header.height, std::move(bitmap.secondPlane), {}, {}};
    result.files.push_back({".plane2.png", encodePng(plane)});
  }
  // Only the colour plane and the second plane are exported, so wider pixels lose their later
  // bytes, and the note reports this.
  if (header.bytesPerPixel > 2) result.note = "bytes 3 and later of each pixel are not exported";
  return result;
}

// Anything without a palette header is refused. A cut-short palette still converts, with a note.
Conversion paletteToStandard(std::span<const std::uint8_t> file, const std::string& paletteName) {
  const images::Palette palette = images::readPalette(file);
  if (!palette.hasPaletteHeader()) return Conversion::failed("not a palette");
  Conversion result{true, {}, {}, {}};
  if (!palette.complete) result.note = "the palette is cut short: the missing colours are black";

  // An indexed picture of kSwatchCell-sized squares, one square per palette position, in rows of
  // 16.
  PngPicture swatch{PngKind::Indexed, 16 * kSwatchCell, 16 * kSwatchCell, {}, {}, {}};
  // The swatch shows each entry's third colour.
  for (const images::PaletteEntry& e : palette.entries) swatch.palette.push_back(images::toRgb(e.third));
  swatch.pixels.resize(std::size_t{swatch.width} * swatch.height);
  // Pixel (x, y) takes index (y / 16) * 16 + x / 16. For example, x = 40 and y = 20 lie in cell
  // row 1, column 2, which gives index 18.
  for (std::size_t y = 0; y < swatch.height; ++y)
    for (std::size_t x = 0; x < swatch.width; ++x)
      swatch.pixels[y * swatch.width + x] = static_cast<std::uint8_t>((y / kSwatchCell) * 16 + x / kSwatchCell);
  result.files.push_back({".swatch.png", encodePng(swatch)});

  // The main .gpl holds the third colours, named "Index 0", "Index 1" and so on.
  const auto third = named(palette.entries, &images::PaletteEntry::third, "Index");
  const std::string thirdText = writeGimpPalette(paletteName, third);
  result.files.push_back({".gpl", {thirdText.begin(), thirdText.end()}});
  // The first colours come first and the second colours follow. gimpToPalette reads the second
  // colour of entry i at position i + kPaletteEntryCount.
  auto firstAndSecond = named(palette.entries, &images::PaletteEntry::first, "first");
  const auto second = named(palette.entries, &images::PaletteEntry::second, "second");
  firstAndSecond.insert(firstAndSecond.end(), second.begin(), second.end());
  const std::string otherText = writeGimpPalette(paletteName + " (first and second colours)", firstAndSecond);
  result.files.push_back({".first-second.gpl", {otherText.begin(), otherText.end()}});
  return result;
}

// Builds one bitmap file from a PNG and an optional grey second-plane PNG. An RGB picture is
// reduced to a palette: either the one in options or a median-cut palette.
Conversion pngToBitmap(std::span<const std::uint8_t> png, std::optional<std::span<const std::uint8_t>> plane2,
                       const PictureImportOptions& options) {
  PngReadResult read = decodePng(png);
  if (!read.ok) return Conversion::failed(read.error);
  PngPicture& picture = read.picture;

  images::PlanarBitmapImage image;
  image.width = picture.width;
  image.height = picture.height;
  switch (picture.kind) {
    case PngKind::Grey:
      image.colourPlane = std::move(picture.pixels);
      break;
    case PngKind::Indexed: {
      // The starting table gives each PNG colour as all three colours of its entry.
      images::PaletteTable table = tableOfColours(picture.palette);
      // The game table of the private chunk, when the editor kept it and the
      // picture's colours are still its third colours.
      if (picture.gameTable.size() == kGameTableSize) {
        // The kept table is used only when the PNG has exactly kPaletteEntryCount colours and
        // every one equals the kept third colour. A single edited colour drops the whole kept
        // table, first and second colours included.
        const images::PaletteTable kept = images::readPaletteTable(picture.gameTable);
        bool same = picture.palette.size() == images::kPaletteEntryCount;
        for (std::size_t i = 0; same && i < kept.size(); ++i) same = images::toRgb(kept[i].third) == picture.palette[i];
        if (same) table = kept;
      }
      image.palette = table;
      image.colourPlane = std::move(picture.pixels);
      break;
    }
    // An RGB picture needs a palette. Given one, its third colours are the colours the pixels are
    // mapped to, and its table is written unchanged.
    case PngKind::Rgb: {
      std::vector<core::Rgb> colours;
      if (options.palette) {
        for (const images::PaletteEntry& e : *options.palette) colours.push_back(images::toRgb(e.third));
        image.palette = *options.palette;
      } else {
        // Without a given palette, median cut picks up to kPaletteEntryCount colours, whose table
        // then carries each colour three times.
        colours = medianCutPalette(picture.pixels, images::kPaletteEntryCount);
        image.palette = tableOfColours(colours);
      }
      // Each pixel is mapped to a palette position, with the row width and the dither option
      // passed along.
      image.colourPlane = mapToPalette(picture.pixels, picture.width, colours, options.dither);
      break;
    }
  }

  // The second plane must decode, be grey and have exactly the picture's size. Each failure gives
  // its own message.
  if (plane2) {
    PngReadResult second = decodePng(*plane2);
    if (!second.ok) return Conversion::failed("the second plane: " + second.error);
    if (second.picture.kind != PngKind::Grey) return Conversion::failed("the second plane is not a grey picture");
    if (second.picture.width != image.width || second.picture.height != image.height)
      return Conversion::failed("the second plane is " + std::to_string(second.picture.width) + " x " +
                                std::to_string(second.picture.height) + ", the picture " +
                                std::to_string(image.width) + " x " + std::to_string(image.height));
    image.secondPlane = std::move(second.picture.pixels);
  }
  // An exception from writePlanarBitmap becomes a failed conversion carrying its text. The single
  // output file has an empty suffix.
  try {
    return {true, {}, {{"", images::writePlanarBitmap(image)}}, {}};
  } catch (const std::exception& e) {
    return Conversion::failed(e.what());
  }
}

// The third colours come from one GIMP palette, read with at most kPaletteEntryCount colours. The
// optional second file gives the first colours, then the second colours, read with at most twice
// that many.
Conversion gimpToPalette(std::span<const std::uint8_t> thirdColours,
                         std::optional<std::span<const std::uint8_t>> firstAndSecond) {
  const GimpPaletteReadResult third = readGimpPalette(thirdColours, images::kPaletteEntryCount);
  if (!third.ok) return Conversion::failed(third.error);
  images::PaletteTable table = tableOfColours(third.colours);
  if (firstAndSecond) {
    // Without this second file, every entry's first and second colours stay equal to its third, as
    // set by tableOfColours.
    const GimpPaletteReadResult other = readGimpPalette(*firstAndSecond, 2 * images::kPaletteEntryCount);
    if (!other.ok) return Conversion::failed("the first and second colours: " + other.error);
    for (std::size_t i = 0; i < table.size(); ++i) {
      // Positions the file lacks become 0. For example, a list of kPaletteEntryCount + 3 colours
      // sets every first colour but only the first three entries' second colours; the rest become
      // 0.
      table[i].first = i < other.colours.size() ? images::toColourValue(other.colours[i]) : 0;
      const std::size_t j = i + images::kPaletteEntryCount;
      table[i].second = j < other.colours.size() ? images::toColourValue(other.colours[j]) : 0;
    }
  }
  return {true, {}, {{"", images::writePalette(table)}}, {}};
}

}  // namespace zen::zenconv
