/*
 * Finds game resources inside arbitrary bytes. scanForResources reads the source in blocks and
 * checks every byte offset for the resource magic followed by a known class id. It records each
 * hit with the length the resource itself claims. claimedLength works that length out by walking a
 * bitmap, mesh or PAK structure through Reader, which reads little-endian words at offsets into
 * the whole source. bytesToTake turns a hit, and the offset of the hit after it, into a count of
 * bytes to take.
 */
#include "convert/resource_scan.h"

#include <algorithm>
#include <array>

#include "core/little_endian.h"
#include "core/resource_header.h"
#include "images/palette.h"
#include "images/planar_bitmap.h"
#include "mesh/mesh_format.h"

namespace zen::convert {
namespace {

// A header is 8 bytes: one that starts in a block's last 7 is found in the next.
constexpr std::size_t kOverlap = core::kResourceHeaderSize - 1;

class Reader {
 public:
  explicit Reader(core::ByteSource& data) : m_data(data) {}
  std::uint32_t u32(std::uint64_t at) {
    std::array<std::uint8_t, 4> bytes{};
    m_data.read(at, bytes);  // beyond the end: zeros
    return core::readU32le(bytes.data());
  }
  // The same four bytes read as signed, so a stored 0xFFFFFFFF is -1.
  std::int32_t i32(std::uint64_t at) { return static_cast<std::int32_t>(u32(at)); }
  std::uint64_t size() const { return m_data.size(); }

 private:
  core::ByteSource& m_data;
};

std::uint64_t bitmapLength(Reader& in, std::uint64_t at) {
  // Lengths are relative to `at`. The pixels end at the header size plus the header's data-size
  // field.
  const std::uint64_t pixelsEnd = images::kBitmapHeaderSize + std::uint64_t{in.u32(at + images::bitmap_field::kDataSize)};
  // A palette block counts as part of the bitmap only when a resource header of the palette class
  // starts right where the pixels end.
  const bool palette = in.u32(at + pixelsEnd) == core::kResourceMagic &&
                       in.u32(at + pixelsEnd + 4) == core::class_id::kPalette;
  return pixelsEnd + (palette ? images::kPaletteBlockSize : 0);
}

std::uint64_t pakLength(Reader& in, std::uint64_t at) {
  constexpr std::uint64_t kHeader = 20;
  // The entry count is the word at offset 16 of the 20-byte header. Each entry is a name length,
  // the name, then offset, packed size and original size.
  const std::uint32_t count = in.u32(at + 16);
  std::uint64_t position = kHeader, furthest = kHeader;
  // The walk stops at the stored count, at kMaxWalkedEntries, or when the next entry would start
  // past the data.
  for (std::uint32_t i = 0; i < count && i < kMaxWalkedEntries && at + position < in.size(); ++i) {
    const std::uint64_t nameLength = in.u32(at + position);
    const std::uint64_t fields = position + 4 + nameLength;  // member offset, packed and original size
    // A member ends at its offset plus its packed size, both widened to 64 bits before the sum.
    // One entry with a name of 9 bytes moves the table's end to 45, and with offset 100 and packed
    // size 50 the length becomes 150.
    const std::uint64_t memberEnd = std::uint64_t{in.u32(at + fields)} + in.u32(at + fields + 4);
    position = fields + 12;
    // Member offsets are from the archive's start, which is the header.
    furthest = std::max({furthest, position, memberEnd});
  }
  return furthest;
}

std::uint64_t meshLength(Reader& in, std::uint64_t at) {
  // The body starts at the offset held in the section-offset field, past the mesh header.
  std::uint64_t position = std::uint64_t{in.u32(at + 4 * mesh::kSectionOffsetField)} + mesh::kHeaderSize;
  // A count and its records; a negative count ends the body.
  auto block = [&](std::uint64_t recordSize) {
    const std::int32_t count = in.i32(at + position);
    position += 4;
    // A negative count stops the walk with the position just past that count.
    if (count < 0) return false;
    position += std::uint64_t(count) * recordSize;
    return true;
  };
  // The blocks are walked in this order, with a gap before the normals and before the 24-byte
  // records; `whole` is false as soon as one count is negative.
  const bool whole = block(mesh::kVertexSize) && block(mesh::kPolygonSize) && block(mesh::kShortTripleSize) &&
                     (position += mesh::kGapSize, block(mesh::kNormalSize)) && block(mesh::kLongTripleSize) &&
                     (position += mesh::kGapSize, block(mesh::kRecord24Size));
  if (!whole) return position;
  const std::int32_t textures = in.i32(at + position);
  position += 4;
  for (std::int32_t i = 0; i < textures && i < std::int32_t(kMaxWalkedEntries) && at + position < in.size(); ++i) {
    position += 4;
    for (int text = 0; text < 4; ++text) {
      const std::int32_t length = in.i32(at + position);
      // Each texture has four texts, each a length and its bytes; a length of zero or below adds
      // no bytes.
      position += 4 + (length > 0 ? std::uint64_t(length) : 0);
    }
    position += mesh::kTextureTailSize;
  }
  return position;
}

}  // namespace

std::optional<std::uint64_t> claimedLength(core::ByteSource& data, std::uint64_t offset, std::uint32_t classId) {
  Reader in(data);
  switch (classId) {
    case core::class_id::kPlanarBitmap: return bitmapLength(in, offset);
    // A palette has a fixed size and is not read.
    case core::class_id::kPalette: return images::kPaletteBlockSize;
    case core::class_id::kMesh:
    case core::class_id::kAMesh: return meshLength(in, offset);
    case core::class_id::kPak: return pakLength(in, offset);
    default: return std::nullopt;
  }
}

ResourceScan scanForResources(core::ByteSource& data, const ScanProgress& progress, std::size_t blockSize) {
  ResourceScan scan;
  const std::uint64_t total = data.size();
  // No block larger than the data: small data takes a small buffer.
  blockSize = static_cast<std::size_t>(std::clamp<std::uint64_t>(total, kOverlap + 1, std::max(blockSize, kOverlap + 1)));
  // The buffer holds the carried bytes of the block before, then the block.
  std::vector<std::uint8_t> buffer(kOverlap + blockSize);
  std::size_t carried = 0;
  for (std::uint64_t next = 0; next < total;) {
    // New bytes go after the ones carried over, so a header split between two reads is whole in
    // the buffer.
    const std::size_t got = data.read(next, std::span(buffer).subspan(carried, blockSize));
    // A source that yields less than its stated size ends the scan there.
    if (got == 0) break;
    const std::uint64_t bufferStart = next - carried;
    const std::size_t filled = carried + got;
    next += got;
    for (std::size_t i = 0; i + core::kResourceHeaderSize <= filled; ++i) {
      // The first byte is compared before reading the whole word, to pass over most offsets
      // quickly.
      if (buffer[i] != 0x71 || core::readU32le(&buffer[i]) != core::kResourceMagic) continue;
      const std::uint32_t classId = core::readU32le(&buffer[i + 4]);
      if (!core::findClass(classId)) continue;
      const std::uint64_t at = bufferStart + i;
      // The length is read from the source, not the buffer, so a resource may extend past the
      // current block.
      scan.hits.push_back({at, classId, claimedLength(data, at, classId)});
      if (scan.hits.size() >= kMaxScanHits) {
        scan.tooManyHits = true;
        return scan;
      }
    }
    // The last seven bytes, the starting points not yet checked because eight bytes did not fit,
    // are moved to the front. No offset is checked twice.
    carried = std::min(filled, kOverlap);
    std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(filled - carried),
              buffer.begin() + static_cast<std::ptrdiff_t>(filled), buffer.begin());
    if (progress && !progress(next, total)) {
      // A stop asked for after the last block is not counted as stopped.
      scan.stopped = next < total;
      return scan;
    }
  }
  return scan;
}

std::uint64_t bytesToTake(const ResourceHit& hit, std::uint64_t nextOffset, std::uint64_t dataSize) {
  // A hit at or past the end takes nothing.
  if (hit.offset >= dataSize) return 0;
  // Capping the claimed length at the data size keeps the sum from wrapping. Offset 100, claimed
  // 50 and data size 120 give an end of 150, cut to 120, so 20 bytes. Without a claimed length,
  // bytes are taken up to the next hit.
  const std::uint64_t end = hit.claimedLength ? hit.offset + std::min(*hit.claimedLength, dataSize) : nextOffset;
  return std::min(end, dataSize) - hit.offset;
}

}  // namespace zen::convert
