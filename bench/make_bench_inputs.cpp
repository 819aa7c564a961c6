// Writes the inputs of the converter benchmarks into a folder:
//   big.btm   a 4096 x 4096 planar bitmap of 2 bytes per pixel with a palette
//             (32 MiB of pixels; rastex makes two 48 MiB pictures of it)
//   long.sfx  ten minutes of sound at 22050 samples per second as GSM frames
//   long.gsm  the same frames without the sound effect header, for other decoders
//
// make_bench_inputs FOLDER

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/output_file.h"
#include "images/planar_bitmap_writer.h"
#include "sound/sound_effect.h"
#include "sound/sound_effect_writer.h"

namespace {

void save(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
  std::string reason;
  if (!zen::core::writeWholeFile(path, {data, size}, &reason))
    throw std::runtime_error("cannot write " + path.string() + ": " + reason);
}

std::vector<std::uint8_t> bigBitmap() {
  constexpr std::uint32_t kSide = 4096;
  zen::images::PlanarBitmapImage image;
  image.width = image.height = kSide;
  image.colourPlane.resize(std::size_t{kSide} * kSide);
  image.secondPlane.resize(image.colourPlane.size());
  std::uint32_t noise = 12345;
  for (std::uint32_t y = 0; y < kSide; ++y)
    for (std::uint32_t x = 0; x < kSide; ++x) {
      noise = noise * 1664525u + 1013904223u;
      image.colourPlane[std::size_t{y} * kSide + x] = static_cast<std::uint8_t>((x ^ y) + (noise >> 29));
      image.secondPlane[std::size_t{y} * kSide + x] = static_cast<std::uint8_t>(y / 16);
    }
  zen::images::PaletteTable palette{};
  for (std::uint32_t i = 0; i < 256; ++i) palette[i].third = (i * 0x00030507u) & 0x00FFFFFF;
  image.palette = palette;
  return zen::images::writePlanarBitmap(image);
}

// A voice-like signal: a gliding pitch with harmonics, syllable envelopes and a little noise.
std::vector<std::int16_t> longSound(std::size_t samples) {
  std::vector<std::int16_t> out(samples);
  std::uint32_t noise = 777;
  double phase = 0;
  for (std::size_t i = 0; i < samples; ++i) {
    const double t = double(i) / 22050;
    phase += 2 * M_PI * (140 + 40 * std::sin(t * 1.3)) / 22050;
    const double envelope = 0.5 + 0.5 * std::sin(t * 2 * M_PI * 3.1);
    noise = noise * 1664525u + 1013904223u;
    const double v = envelope * (6000 * std::sin(phase) + 3000 * std::sin(2 * phase) + 1500 * std::sin(3 * phase)) +
                     double(std::int32_t(noise >> 16) - 32768) / 64;
    out[i] = static_cast<std::int16_t>(v);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_bench_inputs FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const auto bitmap = bigBitmap();
  save(folder / "big.btm", bitmap.data(), bitmap.size());

  const auto sfx = zen::sound::writeSoundEffect(longSound(std::size_t{600} * 22050), 22050, 1);
  save(folder / "long.sfx", sfx.data(), sfx.size());
  save(folder / "long.gsm", sfx.data() + zen::sound::kSoundEffectHeaderSize, sfx.size() - zen::sound::kSoundEffectHeaderSize);
  return 0;
}
