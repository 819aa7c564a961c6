#include "images/planar_bitmap.h"

#include <algorithm>

#include "core/byte_reader.h"
#include "core/resource_header.h"

namespace zen::images {

using core::u32At;

bool BitmapHeader::isPlanarBitmap() const {
  return magic == core::kResourceMagic && classId == core::class_id::kPlanarBitmap;
}

BitmapHeader readBitmapHeader(std::span<const std::uint8_t> file) {
  BitmapHeader header;
  header.magic = u32At(file, bitmap_field::kMagic);
  header.classId = u32At(file, bitmap_field::kClassId);
  header.formatCode = u32At(file, bitmap_field::kFormatCode);
  header.width = u32At(file, bitmap_field::kWidth);
  header.height = u32At(file, bitmap_field::kHeight);
  header.bytesPerPixel = u32At(file, bitmap_field::kBytesPerPixel);
  header.dataSize = u32At(file, bitmap_field::kDataSize);
  return header;
}

namespace {

// Pixels whose bytes lie further apart than this are read one by one rather
// than in one piece of the pixel block.
constexpr std::uint64_t kLargestBulkStep = 64;

// Where the palette block would start: right after the pixel block the header announces.
std::uint64_t paletteBlockOffset(const BitmapHeader& header) {
  return std::uint64_t{kBitmapHeaderSize} + header.dataSize;
}

// The pixel block bytes the file holds: the data size, or less when the file ends first.
std::uint64_t pixelBytesPresent(const core::ByteSource& file, const BitmapHeader& header) {
  const std::uint64_t afterHeader = file.size() > kBitmapHeaderSize ? file.size() - kBitmapHeaderSize : 0;
  return std::min<std::uint64_t>(header.dataSize, afterHeader);
}

// Colours of the picture's 256 values, and whether a palette gave them.
void readColours(core::ByteSource& file, const ReadOptions& options, BitmapLayout& layout) {
  std::array<std::uint8_t, kPaletteBlockSize> block;
  const std::size_t present = file.read(paletteBlockOffset(layout.header), block);
  if (options.palette == PaletteDetection::ByPaletteHeader) {
    const Palette palette = readPalette(std::span(block).first(present));
    layout.hasPalette = palette.complete && palette.hasPaletteHeader();
    layout.colours = layout.hasPalette ? thirdColours(palette.entries) : greyRamp();
  } else {
    // The header in front of the table is skipped unread; entries the file
    // does not reach are zeros in `block`, so black.
    layout.hasPalette = layout.header.formatCode != kGreyFormatCode;
    layout.colours = layout.hasPalette ? thirdColours(readPaletteTable(std::span(block).subspan(kPaletteHeaderSize)))
                                       : greyRamp();
  }
}

}  // namespace

BitmapLayout readBitmapLayout(core::ByteSource& file, const ReadOptions& options) {
  BitmapLayout layout;
  std::array<std::uint8_t, kBitmapHeaderSize> head;
  file.read(0, head);
  layout.header = readBitmapHeader(head);
  const BitmapHeader& header = layout.header;
  if (!options.trustIdentity && !header.isPlanarBitmap()) return layout;

  const std::uint64_t pixelBytes = pixelBytesPresent(file, header);
  if (pixelBytes < header.dataSize && options.shortPixelBlock == ShortPixelBlock::Refuse) {
    layout.status = ReadStatus::PixelBlockTruncated;
    return layout;
  }

  layout.pixelStep = header.bytesPerPixel;
  if (layout.pixelStep == 0 && options.zeroBytesPerPixel == ZeroBytesPerPixel::OneByte) layout.pixelStep = 1;
  layout.hasSecondPlane = layout.pixelStep != 1;

  if (options.pixels == PixelCount::WidthTimesHeight) {
    // Width and height are signed numbers to the explorer; the product of two
    // values below 2^31 cannot overflow 64 bits.
    const auto width = static_cast<std::int32_t>(header.width);
    const auto height = static_cast<std::int32_t>(header.height);
    if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > options.maxPicturePixels) {
      layout.status = ReadStatus::BadSize;
      return layout;
    }
    layout.pixelCount = std::uint64_t(width) * std::uint64_t(height);
  } else {
    // Only the pixels whose bytes the file holds: a data size that the file
    // does not back cannot make the reading produce more than the file holds.
    layout.pixelCount = pixelBytes / layout.pixelStep;
  }

  readColours(file, options, layout);
  layout.status = ReadStatus::Ok;
  return layout;
}

bool readPlanes(core::ByteSource& file, const BitmapLayout& layout, std::size_t piecePixels, const PlaneSink& deliver) {
  const std::uint64_t step = layout.pixelStep;
  const std::uint64_t blockBytes = pixelBytesPresent(file, layout.header);
  const std::size_t pieceSize = std::max<std::size_t>(piecePixels, 1);
  std::vector<std::uint8_t> colour(static_cast<std::size_t>(std::min<std::uint64_t>(pieceSize, layout.pixelCount)));
  std::vector<std::uint8_t> second(layout.hasSecondPlane ? colour.size() : 0);
  std::vector<std::uint8_t> bytes;

  // Fills `into` from the pixel block at `offset`; what lies past the block's end is 0.
  auto readBlock = [&](std::uint64_t offset, std::span<std::uint8_t> into) {
    const std::uint64_t inBlock = offset < blockBytes ? std::min<std::uint64_t>(into.size(), blockBytes - offset) : 0;
    file.read(kBitmapHeaderSize + offset, into.first(static_cast<std::size_t>(inBlock)));
    std::fill(into.begin() + static_cast<std::ptrdiff_t>(inBlock), into.end(), std::uint8_t{0});
  };

  for (std::uint64_t first = 0; first < layout.pixelCount;) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(pieceSize, layout.pixelCount - first));
    if (step == 1) {
      readBlock(first, std::span(colour).first(count));
    } else if (step <= kLargestBulkStep) {
      // The piece's bytes in one read (step 0: every pixel is the first two bytes).
      bytes.resize(step == 0 ? 2 : count * step);
      readBlock(first * step, bytes);
      const std::uint8_t* p = bytes.data();
      for (std::size_t i = 0; i < count; ++i, p += step) {
        colour[i] = p[0];
        second[i] = p[1];
      }
    } else {
      std::array<std::uint8_t, 2> pair;
      for (std::size_t i = 0; i < count; ++i) {
        readBlock((first + i) * step, pair);
        colour[i] = pair[0];
        second[i] = pair[1];
      }
    }
    if (!deliver(std::span(colour).first(count), std::span(second).first(layout.hasSecondPlane ? count : 0)))
      return false;
    first += count;
  }
  return true;
}

BitmapReadResult readPlanarBitmap(core::ByteSource& file, const ReadOptions& options) {
  BitmapReadResult result;
  const BitmapLayout layout = readBitmapLayout(file, options);
  result.status = layout.status;
  PlanarBitmap& bitmap = result.bitmap;
  bitmap.header = layout.header;
  if (layout.status != ReadStatus::Ok) return result;
  bitmap.hasPalette = layout.hasPalette;
  bitmap.colours = layout.colours;
  bitmap.colourPlane.reserve(static_cast<std::size_t>(layout.pixelCount));
  if (layout.hasSecondPlane) bitmap.secondPlane.reserve(static_cast<std::size_t>(layout.pixelCount));
  readPlanes(file, layout, std::size_t{1} << 16, [&](auto colour, auto second) {
    bitmap.colourPlane.insert(bitmap.colourPlane.end(), colour.begin(), colour.end());
    bitmap.secondPlane.insert(bitmap.secondPlane.end(), second.begin(), second.end());
    return true;
  });
  return result;
}

BitmapReadResult readPlanarBitmap(std::span<const std::uint8_t> file, const ReadOptions& options) {
  core::MemorySource source(file);
  return readPlanarBitmap(source, options);
}

}  // namespace zen::images
