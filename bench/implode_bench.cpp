// Throughput of the implode encoder and decoder on 22 MB of mixed text and
// machine code, in MB/s of uncompressed data.

#include <benchmark/benchmark.h>

#include "archive/explode.h"
#include "archive/implode.h"
#include "bench/mixed_corpus.h"

namespace {

using namespace zen;

const std::vector<std::uint8_t>& corpus() {
  // The corpus is built on the first call only, so its generation stays outside the timed loops.
  static const std::vector<std::uint8_t> data = bench::mixedCorpus(22'000'000);
  return data;
}

void BM_Explode(benchmark::State& state) {
  // The stream is compressed once, outside the timing, with the dictionary size taken from the
  // argument.
  const auto stream = archive::implode(corpus(), static_cast<unsigned>(state.range(0)));
  std::vector<std::uint8_t> block(256 * 1024);
  for (auto _ : state) {
    archive::MemoryStream source(stream);
    archive::tcBitstream bits(source);
    archive::tcExploder exploder(bits);
    std::size_t total = 0;
    // got starts at 1 only to enter the loop. Each Explode call sets it to the bytes produced, and
    // a call that yields 0 ends decoding.
    for (std::size_t got = 1; got;) {
      exploder.Explode(block.data(), got, block.size());
      total += got;
    }
    // If the stream does not decode to exactly the corpus length, the run is marked failed.
    if (total != corpus().size()) state.SkipWithError("the stream did not decode to the corpus");
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus().size()));
  state.counters["ratio"] = static_cast<double>(stream.size()) / static_cast<double>(corpus().size());
}
BENCHMARK(BM_Explode)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

// Arguments: dictionary size, level (0 default, 1 smallest).
void BM_Implode(benchmark::State& state) {
  std::size_t size = 0;
  const auto level = state.range(1) ? archive::ImplodeLevel::Smallest : archive::ImplodeLevel::Default;
  for (auto _ : state) {
    // The callback adds up every output block over all iterations. That is why the ratio below
    // divides by iterations x corpus size.
    archive::Imploder imploder(static_cast<unsigned>(state.range(0)), [&](auto block) { size += block.size(); }, level);
    imploder.write(corpus());
    imploder.finish();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus().size()));
  state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(state.iterations() * corpus().size());
}
// ArgsProduct runs all six pairs: three dictionary sizes, each at both levels.
BENCHMARK(BM_Implode)->ArgsProduct({{1024, 2048, 4096}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
