// Scanning unknown data for resources: throughput over 1 GiB of bytes made
// as they are read (a palette header in every MiB), and the memory the scan
// takes, which is its block whatever the data's size.

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>

#include "convert/resource_scan.h"
#include "core/little_endian.h"
#include "core/resource_header.h"

namespace {

// Junk bytes with a palette resource header at 1000 past every MiB; nothing
// of it is held.
class MadeData final : public zen::core::ByteSource {
 public:
  explicit MadeData(std::uint64_t size) : m_size(size) {}
  std::uint64_t size() const override { return m_size; }
  std::size_t read(std::uint64_t offset, std::span<std::uint8_t> into) override {
    const std::size_t count = offset < m_size ? static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), m_size - offset)) : 0;
    for (std::size_t i = 0; i < count; ++i) into[i] = byteAt(offset + i);
    std::fill(into.begin() + static_cast<std::ptrdiff_t>(count), into.end(), std::uint8_t{0});
    return count;
  }

 private:
  static std::uint8_t byteAt(std::uint64_t at) {
    const std::uint64_t inMiB = at % (1u << 20);
    if (inMiB >= 1000 && inMiB < 1008) return kHeader[inMiB - 1000];
    return static_cast<std::uint8_t>(0x80 + at % 0x61);
  }
  static constexpr std::array<std::uint8_t, 8> kHeader{0x71, 0x6E, 0, 0, 0xF5, 0xCE, 0x82, 0x06};
  std::uint64_t m_size;
};

long peakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_ResourceScan(benchmark::State& state) {
  const std::uint64_t size = std::uint64_t{1} << 30;
  const long before = peakRssKiB();
  std::size_t hits = 0;
  for (auto _ : state) {
    MadeData data(size);
    hits = zen::convert::scanForResources(data).hits.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["peak_rss_growth_MiB"] = static_cast<double>(peakRssKiB() - before) / 1024.0;
}
BENCHMARK(BM_ResourceScan)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
