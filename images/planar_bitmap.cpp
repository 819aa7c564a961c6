#include "images/planar_bitmap.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "core/resource_header.h"
#include "images/byte_reader.h"

namespace zen::images {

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

// Where the palette block would start: right after the pixel block the header announces.
std::uint64_t paletteBlockOffset(const BitmapHeader& header) {
  return std::uint64_t{kBitmapHeaderSize} + header.dataSize;
}

// Colours of the picture's 256 values, and whether a palette gave them.
void readColours(std::span<const std::uint8_t> file, const ReadOptions& options, PlanarBitmap& bitmap) {
  const std::uint64_t blockAt = paletteBlockOffset(bitmap.header);
  if (options.palette == PaletteDetection::ByPaletteHeader) {
    const Palette palette = readPalette(bytesAt(file, blockAt, kPaletteBlockSize));
    bitmap.hasPalette = palette.complete && palette.hasPaletteHeader();
    bitmap.colours = bitmap.hasPalette ? thirdColours(palette.entries) : greyRamp();
  } else {
    // The header in front of the table is skipped unread; entries the file does not reach stay black.
    bitmap.hasPalette = bitmap.header.formatCode != kGreyFormatCode;
    bitmap.colours = bitmap.hasPalette
                         ? thirdColours(readPaletteTable(bytesAt(file, blockAt + kPaletteHeaderSize, kPaletteTableSize)))
                         : greyRamp();
  }
}

// Splits `count` pixels of `step` bytes into the colour plane (byte 0 of each)
// and, unless a pixel is one byte, the second plane (byte 1). Bytes that the
// pixel block does not hold read as 0.
void splitPlanes(std::span<const std::uint8_t> pixels, std::uint64_t count, std::uint64_t step, PlanarBitmap& bitmap) {
  const auto n = static_cast<std::size_t>(count);
  bitmap.colourPlane.resize(n);
  if (step != 1) bitmap.secondPlane.resize(n);
  // Every pixel lies wholly inside the block in the usual case: no checks per byte.
  const bool inside = step == 0 ? pixels.size() >= 2 : count * step <= pixels.size();
  if (step == 1) {
    std::copy_n(pixels.begin(), std::min<std::size_t>(n, pixels.size()), bitmap.colourPlane.begin());
  } else if (inside) {
    const std::uint8_t* p = pixels.data();
    for (std::size_t i = 0; i < n; ++i, p += step) {
      bitmap.colourPlane[i] = p[0];
      bitmap.secondPlane[i] = p[1];
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      bitmap.colourPlane[i] = byteAt(pixels, i * step);
      bitmap.secondPlane[i] = byteAt(pixels, i * step + 1);
    }
  }
}

}  // namespace

BitmapReadResult readPlanarBitmap(std::span<const std::uint8_t> file, const ReadOptions& options) {
  BitmapReadResult result;
  PlanarBitmap& bitmap = result.bitmap;
  bitmap.header = readBitmapHeader(file);
  const BitmapHeader& header = bitmap.header;
  if (!header.isPlanarBitmap()) return result;

  std::span<const std::uint8_t> pixels = bytesAt(file, kBitmapHeaderSize, header.dataSize);
  if (pixels.size() < header.dataSize && options.shortPixelBlock == ShortPixelBlock::Refuse) {
    result.status = ReadStatus::PixelBlockTruncated;
    return result;
  }

  std::uint64_t step = header.bytesPerPixel;
  if (step == 0 && options.zeroBytesPerPixel == ZeroBytesPerPixel::OneByte) step = 1;

  std::uint64_t count = 0;
  if (options.pixels == PixelCount::WidthTimesHeight) {
    // Width and height are signed numbers to the explorer; the product of two
    // values below 2^31 cannot overflow 64 bits.
    const auto width = static_cast<std::int32_t>(header.width);
    const auto height = static_cast<std::int32_t>(header.height);
    if (width <= 0 || height <= 0) {
      result.status = ReadStatus::BadSize;
      return result;
    }
    count = std::uint64_t(width) * std::uint64_t(height);
    if (count > kMaxPicturePixels) {
      result.status = ReadStatus::BadSize;
      return result;
    }
  } else {
    // Only the pixels whose bytes the file holds: a data size that the file
    // does not back cannot make the reader produce more than the file holds.
    count = pixels.size() / step;
  }

  readColours(file, options, bitmap);
  splitPlanes(pixels, count, step, bitmap);
  result.status = ReadStatus::Ok;
  return result;
}

std::optional<std::vector<std::uint8_t>> loadPlanarBitmapFile(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;

  std::vector<std::uint8_t> bytes(kBitmapHeaderSize);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  const BitmapHeader header = readBitmapHeader(bytes);
  if (in.bad()) return std::nullopt;
  if (!header.isPlanarBitmap() || bytes.size() < kBitmapHeaderSize) return bytes;

  const std::uint64_t wanted = paletteBlockOffset(header) + kPaletteBlockSize;
  const std::uintmax_t fileSize = std::filesystem::file_size(path, error);
  if (!error) bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(wanted, fileSize)));
  constexpr std::uint64_t kChunk = std::uint64_t{1} << 24;
  while (bytes.size() < wanted) {
    const std::size_t have = bytes.size();
    const auto chunk = static_cast<std::size_t>(std::min(wanted - have, kChunk));
    bytes.resize(have + chunk);
    in.read(reinterpret_cast<char*>(bytes.data() + have), static_cast<std::streamsize>(chunk));
    bytes.resize(have + static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return std::nullopt;
    if (!in) break;  // end of file
  }
  return bytes;
}

}  // namespace zen::images
