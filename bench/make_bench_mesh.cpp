// Writes the benchmark mesh to the path given, for timing mshex on a file.

#include <cstdio>

#include "bench/bench_mesh.h"
#include "mesh/mesh_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bench_mesh OUT.msh\n");
    return 1;
  }
  const std::vector<std::uint8_t> bytes = zen::mesh::writeMesh(zen::bench::benchMesh());
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
