// Any bytes as a GIMP palette to import, alone and with itself as the file of
// first and second colours.

#include "images/picture_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)zen::images::gimpToPalette(bytes, std::nullopt);
  (void)zen::images::gimpToPalette(bytes, bytes);
  return 0;
}
