// Any bytes as a planar bitmap, in both readings.

#include "images/planar_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  for (const auto& options : {zen::images::kExplorerReading, zen::images::kConverterReading})
    (void)zen::images::readPlanarBitmap(file, options);
  return 0;
}
