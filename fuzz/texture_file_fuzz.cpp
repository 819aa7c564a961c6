// Any bytes as a model's texture: a planar bitmap, a TGA picture (under a
// ".tga" name) or a picture for Qt's reader, made into the picture drawn.

#include <string>

#include "viewer/texture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  // The first byte picks the name the picture goes by.
  const std::string name = size > 0 && data[0] % 2 ? "texture.tga" : "texture.png";
  (void)zen::viewer::decodeTexture(bytes, name);
  return 0;
}
