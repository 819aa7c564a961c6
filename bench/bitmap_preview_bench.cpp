// The planar bitmap preview against reading the planes alone: showing a
// 4096 x 4096 picture of two bytes per pixel with a palette should take at
// most twice as long as reading its planes from the same file. Each is run
// five times; the ratios of the fastest runs (the least disturbed by other
// work on the machine) are printed at the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "core/output_file.h"
#include "images/planar_bitmap.h"
#include "images/planar_bitmap_file.h"
#include "images/planar_bitmap_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace zen;

constexpr std::uint32_t kSide = 4096;

// The picture, written once into a temporary folder.
const fs::path& bitmapPath() {
  static const fs::path path = [] {
    std::string folder = (fs::temp_directory_path() / "zen-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) std::abort();
    images::PlanarBitmapImage image;
    image.width = image.height = kSide;
    image.colourPlane.resize(std::size_t{kSide} * kSide);
    image.secondPlane.resize(image.colourPlane.size());
    for (std::size_t i = 0; i < image.colourPlane.size(); ++i) {
      image.colourPlane[i] = static_cast<std::uint8_t>(i * 31 + i / 4096);
      image.secondPlane[i] = static_cast<std::uint8_t>(i >> 12);
    }
    images::PaletteTable palette{};
    for (std::uint32_t i = 0; i < 256; ++i) palette[i].third = i * 0x010203u;
    image.palette = palette;
    const fs::path file = fs::path(folder) / "big.btm";
    if (!core::writeWholeFile(file, images::writePlanarBitmap(image))) std::abort();
    return file;
  }();
  return path;
}

void setBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(bitmapPath())));
}

// The planes delivered piece by piece, nothing kept.
void BM_ReadPlanes(benchmark::State& state) {
  for (auto _ : state) {
    core::FileSource file(bitmapPath());
    const images::BitmapLayout layout = images::readBitmapLayout(file, images::kExplorerReading);
    std::uint64_t sum = 0;
    images::readPlanes(file, layout, std::size_t{1} << 16, [&](auto colour, auto second) {
      sum += colour[0] + (second.empty() ? 0 : second[0]);
      return true;
    });
    benchmark::DoNotOptimize(sum);
  }
  setBytes(state);
}
BENCHMARK(BM_ReadPlanes)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The planes read into memory, as the converter holds them.
void BM_ReadPlanarBitmap(benchmark::State& state) {
  for (auto _ : state) {
    core::FileSource file(bitmapPath());
    const auto read = images::readPlanarBitmap(file, images::kExplorerReading);
    benchmark::DoNotOptimize(read.bitmap.colourPlane.data());
  }
  setBytes(state);
}
BENCHMARK(BM_ReadPlanarBitmap)->Unit(benchmark::kMillisecond)->Repetitions(5);

// What the explorer does on activating the file: a new handler, Initialize,
// Show into the preview picture, which the window has sized beforehand.
void BM_ShowPreview(benchmark::State& state) {
  core::MemoryPicture picture(kSide, kSide);
  for (auto _ : state) {
    images::CBtm btm{core::HandlerServices{}};
    if (!btm.Initialize(bitmapPath(), &picture, nullptr) || !btm.Show(&picture)) state.SkipWithError("not shown");
    benchmark::DoNotOptimize(picture.pixels().data());
  }
  setBytes(state);
}
BENCHMARK(BM_ShowPreview)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The console report, and the fastest repetition of each benchmark (wall
// clock and processor time per iteration) kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Times {
    double real = 1e300, cpu = 1e300;
  };
  std::map<std::string, Times> fastest;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        Times& t = fastest[run.run_name.function_name];
        const double n = static_cast<double>(run.iterations);
        t.real = std::min(t.real, run.real_accumulated_time / n);
        t.cpu = std::min(t.cpu, run.cpu_accumulated_time / n);
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& t = reporter.fastest;
  if (t.count("BM_ShowPreview") && t.count("BM_ReadPlanes") && t.count("BM_ReadPlanarBitmap")) {
    const auto& show = t.at("BM_ShowPreview");
    const auto& planes = t.at("BM_ReadPlanes");
    const auto& held = t.at("BM_ReadPlanarBitmap");
    std::printf("fastest runs: preview %.1f ms, planes delivered %.1f ms, planes held in memory %.1f ms\n",
                show.real * 1e3, planes.real * 1e3, held.real * 1e3);
    std::printf("preview / planes delivered:      %.2f wall clock, %.2f processor (target at most 2)\n",
                show.real / planes.real, show.cpu / planes.cpu);
    std::printf("preview / planes held in memory: %.2f wall clock, %.2f processor\n", show.real / held.real,
                show.cpu / held.cpu);
  }
  fs::remove_all(bitmapPath().parent_path());
  benchmark::Shutdown();
  return 0;
}
