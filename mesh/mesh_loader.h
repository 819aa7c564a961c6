#pragma once
// Reading a mesh: the two headers (enough to validate a file) and, on demand,
// the body, read strictly forward from right after the section header.
//
// A file that ends early still loads: counts and record bytes beyond its end
// read as zero. What is built from those zeros is bounded by the options'
// zero-fill limit (kZeroFillLimit by default),
// so a huge count in a small file fails instead of allocating gigabytes. A
// negative count fails too. After a failure the counts read so far are kept.

#include <cstdint>
#include <istream>
#include <span>

#include "mesh/forward_reader.h"
#include "mesh/mesh_format.h"
#include "mesh/mesh_model.h"

namespace zen::mesh {

// Memory one load may spend on records, texts and texture records that lie
// beyond the end of the file (in bytes of the model). A truncated real mesh
// (at most 32768 addressable vertices, a few million triangles) stays far
// below it.
inline constexpr std::uint64_t kZeroFillLimit = std::uint64_t{64} << 20;

struct LoadOptions {
  // The allocation limit: memory one load may spend on what lies beyond the
  // end of the file (kZeroFillLimit unless a caller, such as a fuzz target,
  // sets a smaller one).
  std::uint64_t zeroFillLimit = kZeroFillLimit;
};

MeshHeaders readMeshHeaders(std::istream& in);
MeshHeaders readMeshHeaders(std::span<const std::uint8_t> file);

// Loads the body that starts at the reader's position. `kind` is recorded in
// the model.
MeshBody loadMeshBody(ForwardReader& in, MeshKind kind, const LoadOptions& options = {});
// Loads the body of a whole file held in memory, from the section offset of
// `headers` + 28 on.
MeshBody loadMeshBody(std::span<const std::uint8_t> file, const MeshHeaders& headers, const LoadOptions& options = {});

}  // namespace zen::mesh
