#pragma once
// Picture decoding port: BMP, GIF and JPEG files decoded into RGB pixels by
// whatever decoder the program links (the explorer uses its toolkit's). A
// picture that cannot be decoded, or whose pixels would take more than the
// allocation limit, gives nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/picture.h"

namespace zen::core {

struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // rows top to bottom
};

class PictureDecoder {
 public:
  virtual ~PictureDecoder() = default;
  virtual std::optional<DecodedPicture> decode(const std::string& path) = 0;
};

}  // namespace zen::core
