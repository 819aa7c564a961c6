// Writes the benchmark mesh to the path given, for timing mshex on a file.

#include <cstdio>

#include <string>

#include "bench/bench_mesh.h"
#include "core/output_file.h"
#include "mesh/mesh_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bench_mesh OUT.msh\n");
    return 1;
  }
  const std::vector<std::uint8_t> bytes = zen::mesh::writeMesh(zen::bench::benchMesh());
  std::string reason;
  if (!zen::core::writeWholeFile(argv[1], bytes, &reason)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], reason.c_str());
    return 1;
  }
  return 0;
}
