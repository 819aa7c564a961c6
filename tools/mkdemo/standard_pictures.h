#pragma once
// Standard picture files of an RGB picture, written through Qt's image
// writers.

#include <cstdint>
#include <string>
#include <vector>

#include "core/ports/picture.h"

namespace zen::mkdemo {

// The bytes of the picture in `format` ("BMP" or "JPG"); empty when Qt cannot write it.
std::vector<std::uint8_t> encodePicture(int width, int height, const std::vector<core::Rgb>& pixels, const char* format);

}  // namespace zen::mkdemo
