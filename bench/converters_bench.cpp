// Throughput of the converters' inner loops, without the file system: splitting
// a planar bitmap into its planes and writing it as TGA, and decoding GSM frames.

#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>
#include <vector>

#include "images/planar_bitmap.h"
#include "images/planar_bitmap_writer.h"
#include "images/tga_writer.h"
#include "sound/sound_effect.h"
#include "sound/sound_effect_writer.h"

namespace {

// Builds a side x side image with one byte per pixel in each of two planes and returns its file
// bytes. The colour plane cycles fast: i * 31 kept to 8 bits, so pixel 9 gets 279 - 256 = 23. The
// second plane changes once every 4096 pixels; at side 1024 that is every four rows.
std::vector<std::uint8_t> bitmapFile(std::uint32_t side) {
  zen::images::PlanarBitmapImage image;
  image.width = image.height = side;
  image.colourPlane.resize(std::size_t{side} * side);
  image.secondPlane.resize(image.colourPlane.size());
  for (std::size_t i = 0; i < image.colourPlane.size(); ++i) {
    image.colourPlane[i] = static_cast<std::uint8_t>(i * 31);
    image.secondPlane[i] = static_cast<std::uint8_t>(i >> 12);
  }
  image.palette = zen::images::PaletteTable{};
  return zen::images::writePlanarBitmap(image);
}

// A stream that drops what it gets, so that only the conversion is timed.
class NullBuffer : public std::streambuf {
 protected:
  // Reporting every character as taken, and never returning EOF from overflow, keeps the ostream
  // out of its failed state while nothing is stored.
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  int overflow(int c) override { return c; }
};

void BM_BitmapToTga(benchmark::State& state) {
  const auto file = bitmapFile(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    const auto read = zen::images::readPlanarBitmap(file, zen::images::kConverterReading);
    NullBuffer sink;
    std::ostream colour(&sink), second(&sink);
    zen::images::writeTga(colour, 1, 1, read.bitmap.colourPlane, read.bitmap.colours);
    zen::images::writeTga(second, 1, 1, read.bitmap.secondPlane, zen::images::greyRamp());
    // Reading the stream position makes the written TGA data count as used, so the writes are not
    // dropped.
    benchmark::DoNotOptimize(colour.tellp());
  }
  // The bytes counted are the planar file read, not the TGA bytes written.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_BitmapToTga)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_DecodeFrames(benchmark::State& state) {
  // 1000 frames of 160 samples each. For i = 1 the unsigned value 37 - 4000 wraps around, and the
  // cast to int16 brings it back to -3963, so samples span -4000 to 3999.
  std::vector<std::int16_t> samples(std::size_t{1000} * 160);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>((i * 37) % 8000 - 4000);
  const auto file = zen::sound::writeSoundEffect(samples);
  for (auto _ : state) benchmark::DoNotOptimize(zen::sound::decodeSoundEffect(file));
  // 1000 matches samples.size() / 160, the number of frames encoded.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 1000));  // frames
}
BENCHMARK(BM_DecodeFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
