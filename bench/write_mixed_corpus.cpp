// Writes the benchmarks' mixed corpus to a file: write_mixed_corpus FILE [BYTES]

#include <cstdio>
#include <string>

#include "bench/mixed_corpus.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: write_mixed_corpus FILE [BYTES]\n");
    return 1;
  }
  const auto data = zen::bench::mixedCorpus(argc > 2 ? std::stoul(argv[2]) : 22'000'000);
  std::FILE* out = std::fopen(argv[1], "wb");
  const bool ok = out && std::fwrite(data.data(), 1, data.size(), out) == data.size();
  if (out) std::fclose(out);
  return ok ? 0 : 1;
}
