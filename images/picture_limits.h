#pragma once
// The largest picture built in memory from a file, whatever its header says:
// the explorer's reading of planar bitmaps, its preview picture and the
// viewer's textures refuse a larger one before they allocate anything.

#include <cstdint>

namespace zen::images {

// Width × height, in pixels (64 Mi: 256 MiB as 32-bit pixels).
inline constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{1} << 26;

}  // namespace zen::images
