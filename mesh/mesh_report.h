#pragma once
// The explorer's text report of a mesh: object, vertex, polygon and texture
// information counts, then the four texts of each texture information record.
// Lines end with CR LF.

#include <string>

#include "mesh/mesh_model.h"

namespace zen::mesh {

// The report of a (possibly failed) load. When the texture information count
// promises more records than were loaded, the report is the "Out of memory !!!"
// text instead (export header lines, the message, "}").
std::string meshReport(const MeshBody& body);

}  // namespace zen::mesh
