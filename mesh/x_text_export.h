#pragma once
// The explorer's export of a mesh as DirectX .x text: positions and triangles
// only, every triangle using one white material. Lines end with CR LF; numbers
// never depend on the locale.

#include <filesystem>
#include <ostream>
#include <string>

#include "mesh/mesh_model.h"

namespace zen::mesh {

// The first six lines of the export ("xof 0302txt 0032" to "}").
std::string xTextHeaderLines();

// Writes the export of `mesh` to `out`, in large pieces.
void writeXText(const Mesh& mesh, std::ostream& out);
std::string xText(const Mesh& mesh);

// Writes the export to `path`. The text goes to a new file beside it that
// takes the place of `path` only when complete, so a failed write leaves no
// partial file and an existing file at `path` untouched. Returns the reason
// of a failure, or the empty text.
std::string saveXText(const Mesh& mesh, const std::filesystem::path& path);

}  // namespace zen::mesh
