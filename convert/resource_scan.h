#pragma once
// Finds game resources inside data no handler claims (a dump, a save file,
// an unknown container): every offset where a resource header begins (the
// resource magic and a class the class table knows), with the length the
// resource claims from there.
//
// The claimed length is the span the format's own layout gives, since the
// 8-byte resource header carries no length:
//   - planar bitmap: the 56-byte header and the pixel block's data size,
//     and the 3128-byte palette block when a palette header follows it;
//   - palette: its 56-byte header and 3072-byte table;
//   - mesh and animated mesh: up to the section header's offset, the section
//     header, and the body's nine blocks as their counts size them (a
//     negative count ends the body there);
//   - PAK archive: up to the end of the directory or of the furthest member
//     data it names, whichever lies further (the first 65536 entries);
//   - any other class: none, its layout is not known.
// The length may reach past the end of the data: it is what the header
// claims, not what is there. A resource inside another (a bitmap's palette
// block, a member stored in an archive) is listed as well.
//
// The data is read in blocks, each with the last 7 bytes of the one before,
// so that a header across two blocks is found and memory stays bounded.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/byte_source.h"

namespace zen::convert {

struct ResourceHit {
  std::uint64_t offset = 0;
  std::uint32_t classId = 0;
  std::optional<std::uint64_t> claimedLength;  // none for a class whose layout is not known

  bool operator==(const ResourceHit&) const = default;
};

struct ResourceScan {
  std::vector<ResourceHit> hits;  // by offset
  bool stopped = false;           // the progress callback asked to stop
  bool tooManyHits = false;       // the scan ended at kMaxScanHits
};

inline constexpr std::size_t kScanBlockSize = std::size_t{1} << 20;
inline constexpr std::size_t kMaxScanHits = 100000;
inline constexpr std::size_t kMaxWalkedEntries = 65536;

// Told the bytes scanned so far and the data's size; returns false to stop.
using ScanProgress = std::function<bool(std::uint64_t scanned, std::uint64_t total)>;

ResourceScan scanForResources(core::ByteSource& data, const ScanProgress& progress = {},
                              std::size_t blockSize = kScanBlockSize);

// The length the resource of class `classId` whose header is at `offset` claims.
std::optional<std::uint64_t> claimedLength(core::ByteSource& data, std::uint64_t offset, std::uint32_t classId);

// The bytes to take for `hit`: its claimed length, or for a class of
// unknown layout up to `nextOffset` (the next hit, or the data's end); never
// past the end of data of size `dataSize`.
std::uint64_t bytesToTake(const ResourceHit& hit, std::uint64_t nextOffset, std::uint64_t dataSize);

}  // namespace zen::convert
