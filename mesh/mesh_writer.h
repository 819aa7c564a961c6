#pragma once
// Writes a mesh model as a game mesh file: mesh header, section header right
// after it (offset 28), then the body blocks in file order. Header fields the
// game gives no meaning are zero; the kind picks the class and section
// identifiers. Reading the bytes back gives the same model.

#include <cstdint>
#include <vector>

#include "mesh/mesh_model.h"

namespace zen::mesh {

// Throws std::length_error when a list or a text is too long for its i32 count.
std::vector<std::uint8_t> writeMesh(const Mesh& mesh);

}  // namespace zen::mesh
