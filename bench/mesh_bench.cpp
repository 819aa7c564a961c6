// Loading and exporting a large mesh in memory: the work mshex does between
// reading the file and writing the text.

#include <benchmark/benchmark.h>

#include <streambuf>

#include "bench/bench_mesh.h"
#include "mesh/mesh_loader.h"
#include "mesh/mesh_writer.h"
#include "mesh/x_text_export.h"

namespace {

// Counts what is written and keeps nothing.
class CountingBuffer : public std::streambuf {
 public:
  // Bytes written so far, whether they came in as a block through xsputn or one at a time through
  // overflow.
  std::size_t count = 0;

 protected:
  // Reports all n bytes as taken, so the stream never sees a short write and never sets its
  // failure bit.
  std::streamsize xsputn(const char*, std::streamsize n) override {
    count += static_cast<std::size_t>(n);
    return n;
  }
  // With no put area ever set, each single character the stream writes lands here; returning c
  // rather than EOF counts as success.
  int overflow(int c) override {
    ++count;
    return c;
  }
};

// Built on first use and kept for the whole run, so writing the mesh is never part of either
// benchmark's time.
const std::vector<std::uint8_t>& benchFile() {
  static const std::vector<std::uint8_t> file = zen::mesh::writeMesh(zen::bench::benchMesh());
  return file;
}

void BM_MeshLoad(benchmark::State& state) {
  const auto& file = benchFile();
  // The headers are read once outside the loop, so only the body's loading is timed.
  const zen::mesh::MeshHeaders headers = zen::mesh::readMeshHeaders(file);
  for (auto _ : state) benchmark::DoNotOptimize(zen::mesh::loadMeshBody(file, headers));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_MeshLoad)->Unit(benchmark::kMillisecond);

void BM_MeshXText(benchmark::State& state) {
  const auto& file = benchFile();
  // The body is loaded once, so the loop times only the text export.
  const zen::mesh::MeshBody body = zen::mesh::loadMeshBody(file, zen::mesh::readMeshHeaders(file));
  std::size_t written = 0;
  for (auto _ : state) {
    CountingBuffer sink;
    std::ostream out(&sink);
    zen::mesh::writeXText(body.mesh, out);
    written = sink.count;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
  // The size of one export's text, taken from the last iteration.
  state.counters["text_bytes"] = static_cast<double>(written);
}
BENCHMARK(BM_MeshXText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
