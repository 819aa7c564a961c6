// Any bytes as a planar bitmap, in both readings. The explorer's reading gets
// a small picture size limit: with the default, a 56-byte file may make it
// build 128 MiB of zero pixels, and the fuzzer would crawl.

#include "images/planar_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  zen::images::ReadOptions explorer = zen::images::kExplorerReading;
  explorer.maxPicturePixels = 1 << 16;
  for (const auto& options : {explorer, zen::images::kConverterReading})
    (void)zen::images::readPlanarBitmap(file, options);
  return 0;
}
