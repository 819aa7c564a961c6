// Writes the archive for zenconv_vs_arcex_rastex.sh: COUNT planar bitmaps of
// 320 x 200, one byte per pixel with a palette, each imploded with a 4 KiB
// dictionary. Every picture is a different smooth pattern, so the members
// pack like real art rather than like runs of one byte.
//   make_bitmap_pak ARCHIVE COUNT

#include <cmath>
#include <cstdio>
#include <string>

#include "archive/implode.h"
#include "archive/pak_writer.h"
#include "core/output_file.h"
#include "images/planar_bitmap_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_bitmap_pak ARCHIVE COUNT\n");
    return 2;
  }
  const int count = std::stoi(argv[2]);
  zen::images::PaletteTable palette{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    const std::uint32_t v = (i) | ((255 - i) << 8) | ((i * 3 & 255) << 16);
    palette[i] = {v, v, v};
  }
  std::vector<zen::archive::PakMember> members;
  for (int k = 0; k < count; ++k) {
    zen::images::PlanarBitmapImage image{320, 200, {}, {}, palette};
    image.colourPlane.resize(320 * 200);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        image.colourPlane[y * 320 + x] = static_cast<std::uint8_t>(
            64 * std::sin((x + k) / (7.0 + k % 13)) + 48 * std::cos((y - k) / (5.0 + k % 7)) + ((x ^ y) & 7) + 128);
    const auto bytes = zen::images::writePlanarBitmap(image);
    members.push_back({"pic" + std::to_string(k) + ".btm", zen::archive::implode(bytes, 4096),
                       static_cast<std::uint32_t>(bytes.size())});
  }
  std::string error;
  if (!zen::core::writeWholeFile(argv[1], zen::archive::buildPak(members), &error)) {
    std::fprintf(stderr, "make_bitmap_pak: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
