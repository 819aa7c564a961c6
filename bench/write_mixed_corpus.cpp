// Writes the benchmarks' mixed corpus to a file: write_mixed_corpus FILE [BYTES]

#include <cstdio>
#include <string>

#include "bench/mixed_corpus.h"
#include "core/output_file.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: write_mixed_corpus FILE [BYTES]\n");
    return 1;
  }
  const auto data = zen::bench::mixedCorpus(argc > 2 ? std::stoul(argv[2]) : 22'000'000);
  std::string reason;
  if (!zen::core::writeWholeFile(argv[1], data, &reason)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], reason.c_str());
    return 1;
  }
  return 0;
}
