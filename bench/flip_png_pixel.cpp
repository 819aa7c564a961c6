// Stands in for an editor in the import benchmarks: changes the first pixel
// of each PNG given (its index, grey level or red) and saves it again,
// keeping its private chunks.
//   flip_png_pixel PNG...

#include <cstdio>
#include <string>

#include "core/output_file.h"
#include "core/whole_file.h"
#include "images/png_image.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!zen::core::readFileLimited(argv[i], std::uint64_t{1} << 28, bytes, error)) {
      std::fprintf(stderr, "flip_png_pixel: %s\n", error.c_str());
      return 1;
    }
    zen::images::PngReadResult read = zen::images::decodePng(bytes);
    if (!read.ok || read.picture.pixels.empty()) {
      std::fprintf(stderr, "flip_png_pixel: %s: %s\n", argv[i], read.error.c_str());
      return 1;
    }
    read.picture.pixels[0] ^= 1;
    if (!zen::core::writeWholeFile(argv[i], zen::images::encodePng(read.picture), &error)) {
      std::fprintf(stderr, "flip_png_pixel: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
