#include "images/picture_conversion.h"

#include <algorithm>
#include <map>

#include "core/little_endian.h"
#include "images/bitmap_rest.h"
#include "images/colour_mapping.h"
#include "images/gimp_palette.h"
#include "images/planar_bitmap.h"
#include "images/planar_bitmap_writer.h"
#include "images/png_image.h"

namespace zen::images {

namespace {

// Export reads exactly the picture's pixels, its palette as the format code
// says, and refuses a pixel block that the file cuts short: what is exported
// is what the file holds.
constexpr images::ReadOptions kExportReading{images::PaletteDetection::ByFormatCode,
                                             images::PixelCount::WidthTimesHeight, images::ZeroBytesPerPixel::OneByte,
                                             images::ShortPixelBlock::Refuse};

constexpr std::size_t kSwatchCell = 16;  // pixels per side of one colour's square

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

images::PaletteTable tableOfColours(std::span<const core::Rgb> colours) {
  images::PaletteTable table{};
  for (std::size_t i = 0; i < colours.size() && i < table.size(); ++i) {
    const images::ColourValue v = images::toColourValue(colours[i]);
    table[i] = {v, v, v};
  }
  return table;
}

std::vector<NamedColour> named(std::span<const images::PaletteEntry> entries,
                               images::ColourValue images::PaletteEntry::*which, const std::string& label) {
  std::vector<NamedColour> colours;
  for (std::size_t i = 0; i < entries.size(); ++i)
    colours.push_back({images::toRgb(entries[i].*which), label + " " + std::to_string(i)});
  return colours;
}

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

std::string planeSuffix(std::uint32_t plane) { return ".plane" + std::to_string(plane) + ".png"; }

core::Conversion bitmapToPng(std::span<const std::uint8_t> file) {
  images::BitmapReadResult read = images::readPlanarBitmap(file, kExportReading);
  if (read.status != images::ReadStatus::Ok) return core::Conversion::failed(readStatusText(read.status, read.bitmap.header));
  images::PlanarBitmap& bitmap = read.bitmap;
  const images::BitmapHeader& header = bitmap.header;
  const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
  const std::uint32_t step = pixelStepOf(header.bytesPerPixel);
  if (pixels * step > kMaxPixelBlock)
    return core::Conversion::failed("the picture's pixels take " + std::to_string(pixels) + " x " + std::to_string(step) +
                              " bytes, more than the " + std::to_string(kMaxPixelBlock) + " converted");
  const std::uint64_t blockEnd = images::kBitmapHeaderSize + std::uint64_t{header.dataSize};
  // Byte `index` of the pixel block; what the block does not hold reads as 0.
  const auto blockByte = [&](std::uint64_t index) -> std::uint8_t {
    return index < header.dataSize ? file[images::kBitmapHeaderSize + static_cast<std::size_t>(index)] : 0;
  };

  // The rest: the header, bytes past the plane pictures, the block's surplus, what follows the block.
  BitmapRest rest;
  std::copy_n(file.begin(), images::kBitmapHeaderSize, rest.header.begin());
  if (step > kPlanePictures)
    for (std::uint64_t i = 0; i < pixels; ++i)
      for (std::uint32_t b = kPlanePictures; b < step; ++b) rest.laterBytes.push_back(blockByte(i * step + b));
  if (header.dataSize > pixels * step)
    rest.surplus.assign(file.begin() + static_cast<std::ptrdiff_t>(images::kBitmapHeaderSize + pixels * step),
                        file.begin() + static_cast<std::ptrdiff_t>(blockEnd));
  rest.after.assign(file.begin() + static_cast<std::ptrdiff_t>(blockEnd), file.end());

  core::Conversion result = core::Conversion::succeeded({});
  PngPicture picture;
  picture.width = header.width;
  picture.height = header.height;
  picture.pixels = std::move(bitmap.colourPlane);
  // A palette picture whose file ends with the pixel block has no colours to
  // show: it is shown in grey levels, as the explorer does.
  if (bitmap.hasPalette && !rest.after.empty()) {
    picture.kind = PngKind::Indexed;
    picture.palette.assign(bitmap.colours.begin(), bitmap.colours.end());
    // The table as the file holds it (bytes past its end read as 0).
    const std::uint64_t tableOffset = blockEnd + images::kPaletteHeaderSize;
    const auto table = tableOffset < file.size() ? file.subspan(static_cast<std::size_t>(tableOffset)) : file.last(0);
    picture.gameTable = tableBytes(images::readPaletteTable(table));
  } else {
    picture.kind = PngKind::Grey;
  }
  picture.bitmapRest = encodeBitmapRest(rest);
  result.files.push_back({".png", encodePng(picture)});
  for (std::uint32_t plane = 1; plane < std::min(step, kPlanePictures); ++plane) {
    PngPicture planePicture{PngKind::Grey, header.width, header.height, {}, {}, {}, {}};
    planePicture.pixels.resize(static_cast<std::size_t>(pixels));
    for (std::uint64_t i = 0; i < pixels; ++i) planePicture.pixels[i] = blockByte(i * step + plane);
    result.files.push_back({planeSuffix(plane + 1), encodePng(planePicture)});
  }
  // Plane files an earlier export of a picture of more bytes per pixel may have left.
  for (std::uint32_t plane = std::max(step, 1u); plane < kPlanePictures; ++plane) result.stale.push_back(planeSuffix(plane + 1));
  return result;
}

core::Conversion paletteToStandard(std::span<const std::uint8_t> file, const std::string& paletteName) {
  const images::Palette palette = images::readPalette(file);
  if (!palette.hasPaletteHeader()) return core::Conversion::failed("not a palette");
  core::Conversion result = core::Conversion::succeeded({});
  if (!palette.complete) result.note = "the palette is cut short: the missing colours are black";

  PngPicture swatch{PngKind::Indexed, 16 * kSwatchCell, 16 * kSwatchCell, {}, {}, {}, {}};
  for (const images::PaletteEntry& e : palette.entries) swatch.palette.push_back(images::toRgb(e.third));
  swatch.pixels.resize(std::size_t{swatch.width} * swatch.height);
  for (std::size_t y = 0; y < swatch.height; ++y)
    for (std::size_t x = 0; x < swatch.width; ++x)
      swatch.pixels[y * swatch.width + x] = static_cast<std::uint8_t>((y / kSwatchCell) * 16 + x / kSwatchCell);
  result.files.push_back({".swatch.png", encodePng(swatch)});

  const auto third = named(palette.entries, &images::PaletteEntry::third, "Index");
  const std::string thirdText = writeGimpPalette(paletteName, third, file);
  result.files.push_back({".gpl", {thirdText.begin(), thirdText.end()}});
  auto firstAndSecond = named(palette.entries, &images::PaletteEntry::first, "first");
  const auto second = named(palette.entries, &images::PaletteEntry::second, "second");
  firstAndSecond.insert(firstAndSecond.end(), second.begin(), second.end());
  const std::string otherText = writeGimpPalette(paletteName + " (first and second colours)", firstAndSecond);
  result.files.push_back({".first-second.gpl", {otherText.begin(), otherText.end()}});
  return result;
}

namespace {

// The plane pictures 2 to 8, each grey and of the picture's size; a plane not
// given is nothing.
bool readPlanes(const PlanePngs& pngs, std::uint32_t width, std::uint32_t height,
                std::vector<std::vector<std::uint8_t>>& planes, std::string& error) {
  for (std::size_t i = 0; i < pngs.size() && i + 1 < kPlanePictures; ++i) {
    planes.emplace_back();
    if (!pngs[i]) continue;
    const std::string which = i == 0 ? "the second plane" : "plane " + std::to_string(i + 2);
    PngReadResult read = decodePng(*pngs[i]);
    if (!read.ok) return error = which + ": " + read.error, false;
    if (read.picture.kind != PngKind::Grey) return error = which + " is not a grey picture", false;
    if (read.picture.width != width || read.picture.height != height)
      return error = which + " is " + std::to_string(read.picture.width) + " x " + std::to_string(read.picture.height) +
                     ", the picture " + std::to_string(width) + " x " + std::to_string(height),
             false;
    planes.back() = std::move(read.picture.pixels);
  }
  while (!planes.empty() && planes.back().empty()) planes.pop_back();
  return true;
}

// Whether export wrote the picture of `rest` as an indexed PNG (and not grey).
bool exportedIndexed(const BitmapRest& rest) {
  return rest.field(images::bitmap_field::kFormatCode) != images::kGreyFormatCode && !rest.after.empty();
}

// The file again from its rest, with the pictures' pixels and colours: only
// what the pictures changed differs from the file that was exported.
std::vector<std::uint8_t> rebuildBitmap(BitmapRest rest, const PngPicture& picture,
                                        const std::vector<std::vector<std::uint8_t>>& planes, std::string& note) {
  const std::uint64_t pixels = std::uint64_t{picture.width} * picture.height;
  const std::uint32_t step = rest.pixelStep();
  const bool sameSize = picture.width == rest.width() && picture.height == rest.height();
  if (!sameSize) {
    if (!rest.laterBytes.empty() || !rest.surplus.empty())
      note = "the picture's size changed: the pixels' bytes past plane 8 and the pixel block's surplus are dropped";
    rest.laterBytes.assign(static_cast<std::size_t>(pixels * (step > kPlanePictures ? step - kPlanePictures : 0)), 0);
    rest.surplus.clear();
    rest.setField(images::bitmap_field::kWidth, picture.width);
    rest.setField(images::bitmap_field::kHeight, picture.height);
  }
  std::vector<std::uint8_t> block(static_cast<std::size_t>(pixels * step));
  for (std::uint64_t i = 0; i < pixels; ++i) {
    std::uint8_t* pixel = block.data() + i * step;
    pixel[0] = picture.pixels[i];
    for (std::uint32_t b = 1; b < std::min(step, kPlanePictures); ++b)
      pixel[b] = b - 1 < planes.size() && !planes[b - 1].empty() ? planes[b - 1][i] : 0;
    for (std::uint32_t b = kPlanePictures; b < step; ++b) pixel[b] = rest.laterBytes[i * (step - kPlanePictures) + b - kPlanePictures];
  }
  // A data size below the picture's pixels: the pixels it left out read as 0
  // and stay out while they are 0.
  const std::size_t dataSize = rest.dataSize();
  if (sameSize && dataSize < block.size() && std::all_of(block.begin() + dataSize, block.end(), [](auto b) { return b == 0; }))
    block.resize(dataSize);
  block.insert(block.end(), rest.surplus.begin(), rest.surplus.end());
  if (block.size() > UINT32_MAX) throw std::length_error("planar bitmap: pixel block larger than 4 GiB");
  rest.setField(images::bitmap_field::kDataSize, static_cast<std::uint32_t>(block.size()));

  // Colours the editor changed go into the table's third colours; the fourth
  // byte of each colour value stays.
  if (picture.kind == PngKind::Indexed) {
    constexpr std::size_t kTable = images::kPaletteHeaderSize;
    for (std::size_t i = 0; i < picture.palette.size(); ++i) {
      const std::size_t at = kTable + i * 12 + 8;
      std::uint32_t shown = 0;
      for (std::size_t k = 0; k < 4; ++k) shown |= at + k < rest.after.size() ? std::uint32_t{rest.after[at + k]} << (8 * k) : 0;
      const core::Rgb colour = picture.palette[i];
      if (images::toRgb(shown) == colour) continue;
      if (rest.after.size() < at + 4) rest.after.resize(at + 4, 0);
      rest.after[at] = colour.r, rest.after[at + 1] = colour.g, rest.after[at + 2] = colour.b;
    }
  }
  std::vector<std::uint8_t> file(rest.header.begin(), rest.header.end());
  file.insert(file.end(), block.begin(), block.end());
  file.insert(file.end(), rest.after.begin(), rest.after.end());
  return file;
}

// A planar bitmap of the pictures alone, for a PNG without the rest: header
// fields no reader interprets are 0, and a pixel takes as many bytes as there
// are planes.
std::vector<std::uint8_t> newBitmap(const images::PlanarBitmapImage& image,
                                    const std::vector<std::vector<std::uint8_t>>& planes) {
  if (planes.size() <= 1) {
    images::PlanarBitmapImage withPlane = image;
    if (!planes.empty()) withPlane.secondPlane = planes[0];
    return images::writePlanarBitmap(withPlane);
  }
  // More planes than the writer knows: its layout with a wider pixel.
  BitmapRest rest;
  std::vector<std::uint8_t> one = images::writePlanarBitmap({image.width, image.height, image.colourPlane, {}, image.palette});
  std::copy_n(one.begin(), images::kBitmapHeaderSize, rest.header.begin());
  rest.setField(images::bitmap_field::kBytesPerPixel, static_cast<std::uint32_t>(planes.size() + 1));
  rest.after.assign(one.begin() + static_cast<std::ptrdiff_t>(images::kBitmapHeaderSize + image.colourPlane.size()), one.end());
  PngPicture picture{image.palette ? PngKind::Indexed : PngKind::Grey, image.width, image.height, image.colourPlane, {}, {}, {}};
  if (image.palette) {
    const auto colours = images::thirdColours(*image.palette);
    picture.palette.assign(colours.begin(), colours.end());
  }
  rest.setField(images::bitmap_field::kDataSize,
                static_cast<std::uint32_t>(image.colourPlane.size() * (planes.size() + 1)));
  std::string unused;
  return rebuildBitmap(std::move(rest), picture, planes, unused);
}

// Whether the picture lacks part of what export wrote for its bitmap: the
// private chunk of the file's rest, the pictures of the planes that rest
// says the file has, or its colour table (saved in full colour).
bool lacksWhatExportPutIn(const PngPicture& picture, const PlanePngs& planes) {
  const std::optional<BitmapRest> rest = decodeBitmapRest(picture.bitmapRest);
  if (!rest || picture.kind == PngKind::Rgb) return true;
  const std::uint32_t pictures = std::min(rest->pixelStep(), kPlanePictures);
  for (std::uint32_t plane = 2; plane <= pictures; ++plane)
    if (planes.size() < plane - 1 || !planes[plane - 2]) return true;
  return false;
}

// What the editor dropped of what export put in the picture, taken from the
// bitmap it replaces (exported again, as export would have): the file's
// rest, its game palette and the pictures of further planes. A picture saved
// in full colour is put back on the replaced bitmap's palette, exactly: a
// colour the palette does not hold refuses the picture. Empty on success.
std::string takeFromReplaced(PngPicture& picture, PlanePngs& planes, std::span<const std::uint8_t> replaced) {
  const core::Conversion old = bitmapToPng(replaced);
  if (!old.ok || old.files.empty()) return {};  // nothing to take: built as a new bitmap
  const PngReadResult oldRead = decodePng(old.files[0].bytes);
  if (!oldRead.ok) return {};
  const PngPicture& was = oldRead.picture;
  const bool sameSize = was.width == picture.width && was.height == picture.height;

  if (picture.kind == PngKind::Rgb && was.kind == PngKind::Indexed) {
    std::map<std::uint32_t, std::uint8_t> index;
    for (std::size_t i = was.palette.size(); i-- > 0;)  // the first of equal colours wins
      index[(std::uint32_t{was.palette[i].r} << 16) | (std::uint32_t{was.palette[i].g} << 8) | was.palette[i].b] =
          static_cast<std::uint8_t>(i);
    std::vector<std::uint8_t> indices(picture.pixels.size() / 3);
    std::size_t outside = 0;
    for (std::size_t i = 0; i < indices.size(); ++i) {
      const auto found = index.find((std::uint32_t{picture.pixels[3 * i]} << 16) |
                                    (std::uint32_t{picture.pixels[3 * i + 1]} << 8) | picture.pixels[3 * i + 2]);
      if (found == index.end()) ++outside;
      else indices[i] = found->second;
    }
    if (outside)
      return std::to_string(outside) + " pixels have colours that the palette of the bitmap it replaces does not "
             "hold; save the picture with that palette (indexed) or give --palette";
    picture.kind = PngKind::Indexed;
    picture.pixels = std::move(indices);
    picture.palette = was.palette;
  }
  if (picture.bitmapRest.empty() && sameSize) picture.bitmapRest = was.bitmapRest;
  if (picture.gameTable.empty() && picture.kind == PngKind::Indexed && picture.palette == was.palette)
    picture.gameTable = was.gameTable;
  if (sameSize)
    for (std::uint32_t plane = 2; plane <= kPlanePictures; ++plane) {
      const std::size_t k = plane - 2;
      if (planes.size() <= k) planes.resize(k + 1);
      if (planes[k]) continue;
      for (const core::OutputPiece& piece : old.files)
        if (piece.suffix == planeSuffix(plane)) planes[k] = piece.bytes;
    }
  return {};
}

}  // namespace

core::Conversion pngToBitmap(std::span<const std::uint8_t> png, const PlanePngs& givenPlanes, const PictureImportOptions& options) {
  PngReadResult read = decodePng(png);
  if (!read.ok) return core::Conversion::failed(read.error);
  PngPicture& picture = read.picture;
  PlanePngs planePngs = givenPlanes;
  if (!options.replaced.empty() && !(picture.kind == PngKind::Rgb && options.palette) &&
      lacksWhatExportPutIn(picture, planePngs))
    if (std::string problem = takeFromReplaced(picture, planePngs, options.replaced); !problem.empty())
      return core::Conversion::failed(problem);
  std::vector<std::vector<std::uint8_t>> planes;
  std::string error;
  if (!readPlanes(planePngs, picture.width, picture.height, planes, error)) return core::Conversion::failed(error);

  // The file's rest, when the editor kept it and the picture is still of the kind exported.
  std::optional<BitmapRest> rest = decodeBitmapRest(picture.bitmapRest);
  std::string note;
  if (picture.restDamaged)
    note = "the private chunk with the rest of the file does not match its check (changed or cut): the bitmap is "
           "built anew from the pictures";
  if (rest && std::uint64_t{picture.width} * picture.height * rest->pixelStep() > kMaxPixelBlock) {
    rest.reset();
    note = "the private chunk claims a pixel block too large to build: the bitmap is built anew from the pictures";
  }
  if (rest && picture.kind == (exportedIndexed(*rest) ? PngKind::Indexed : PngKind::Grey)) {
    try {
      std::vector<std::uint8_t> file = rebuildBitmap(*rest, picture, planes, note);
      return core::Conversion::succeeded({{"", std::move(file)}}, note);
    } catch (const std::exception& e) {
      return core::Conversion::failed(e.what());
    }
  }
  else if (rest) note = "the picture is no longer of the kind exported: the bitmap is built anew from it";

  images::PlanarBitmapImage image;
  image.width = picture.width;
  image.height = picture.height;
  switch (picture.kind) {
    case PngKind::Grey:
      image.colourPlane = std::move(picture.pixels);
      break;
    case PngKind::Indexed: {
      images::PaletteTable table = tableOfColours(picture.palette);
      // The game table of the private chunk, when the editor kept it and the
      // picture's colours are still its third colours.
      if (picture.gameTable.size() == kGameTableSize) {
        const images::PaletteTable kept = images::readPaletteTable(picture.gameTable);
        bool same = picture.palette.size() == images::kPaletteEntryCount;
        for (std::size_t i = 0; same && i < kept.size(); ++i) same = images::toRgb(kept[i].third) == picture.palette[i];
        if (same) table = kept;
      }
      image.palette = table;
      image.colourPlane = std::move(picture.pixels);
      break;
    }
    case PngKind::Rgb: {
      std::vector<core::Rgb> colours;
      if (options.palette) {
        for (const images::PaletteEntry& e : *options.palette) colours.push_back(images::toRgb(e.third));
        image.palette = *options.palette;
      } else {
        colours = medianCutPalette(picture.pixels, images::kPaletteEntryCount);
        image.palette = tableOfColours(colours);
      }
      image.colourPlane = mapToPalette(picture.pixels, picture.width, colours, options.dither);
      break;
    }
  }
  try {
    return core::Conversion::succeeded({{"", newBitmap(image, planes)}}, note);
  } catch (const std::exception& e) {
    return core::Conversion::failed(e.what());
  }
}

core::Conversion gimpToPalette(std::span<const std::uint8_t> thirdColours,
                         std::optional<std::span<const std::uint8_t>> firstAndSecond) {
  const GimpPaletteReadResult third = readGimpPalette(thirdColours, images::kPaletteEntryCount);
  if (!third.ok) return core::Conversion::failed(third.error);
  const std::string note = third.fileDamaged ? "the palette file in the comments does not match its check (a line "
                                               "is missing or changed): the palette is built anew from the colours"
                                             : std::string();
  std::optional<GimpPaletteReadResult> other;
  if (firstAndSecond) {
    other = readGimpPalette(*firstAndSecond, 2 * images::kPaletteEntryCount);
    if (!other->ok) return core::Conversion::failed("the first and second colours: " + other->error);
  }
  // The file the palette came from, changed in the colours the editor changed.
  if (third.file) {
    std::vector<std::uint8_t> file = *third.file;
    if (!images::readPalette(file).hasPaletteHeader()) return core::Conversion::failed("the palette file in the comments is not a palette");
    const auto put = [&](std::size_t entry, std::size_t which, core::Rgb colour) {
      const std::size_t at = images::kPaletteHeaderSize + entry * 12 + which * 4;
      std::uint32_t value = 0;
      for (std::size_t k = 0; k < 4; ++k) value |= at + k < file.size() ? std::uint32_t{file[at + k]} << (8 * k) : 0;
      if (images::toRgb(value) == colour) return;
      if (file.size() < at + 4) file.resize(at + 4, 0);
      file[at] = colour.r, file[at + 1] = colour.g, file[at + 2] = colour.b;
    };
    for (std::size_t i = 0; i < third.colours.size(); ++i) put(i, 2, third.colours[i]);
    if (other)
      for (std::size_t i = 0; i < other->colours.size(); ++i) put(i % images::kPaletteEntryCount, i / images::kPaletteEntryCount, other->colours[i]);
    return core::Conversion::succeeded({{"", std::move(file)}}, note);
  }
  images::PaletteTable table = tableOfColours(third.colours);
  if (other) {
    for (std::size_t i = 0; i < table.size(); ++i) {
      table[i].first = i < other->colours.size() ? images::toColourValue(other->colours[i]) : 0;
      const std::size_t j = i + images::kPaletteEntryCount;
      table[i].second = j < other->colours.size() ? images::toColourValue(other->colours[j]) : 0;
    }
  }
  return core::Conversion::succeeded({{"", images::writePalette(table)}}, note);
}

}  // namespace zen::images
