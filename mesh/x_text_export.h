#pragma once
// The explorer's export of a mesh as DirectX .x text: positions and triangles
// only, every triangle using one white material. Lines end with CR LF; numbers
// never depend on the locale.

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>

#include "mesh/mesh_model.h"

namespace zen::mesh {

// The first six lines of the export ("xof 0302txt 0032" to "}").
std::string xTextHeaderLines();

// No .x reader accepts "nan" or "inf": a coordinate that is not a finite
// number is written as 0. The writers below return (or report) how many
// coordinates were replaced so.

// Writes the export of `mesh` to `out`, in large pieces; returns the number
// of coordinates written as 0 in place of nan or inf.
std::size_t writeXText(const Mesh& mesh, std::ostream& out);
std::string xText(const Mesh& mesh);

// Writes the export to `path` through the output helper: the text goes to a
// temporary file beside it that takes the name only when complete, so a
// failed write leaves no partial file and whatever had the name untouched
// (a link is replaced, never written through). Returns the reason of a
// failure, or the empty text; `replacedCoordinates` (when given) gets the
// number of coordinates written as 0 in place of nan or inf.
std::string saveXText(const Mesh& mesh, const std::filesystem::path& path);
std::string saveXText(const Mesh& mesh, const std::filesystem::path& path, std::size_t* replacedCoordinates);

}  // namespace zen::mesh
