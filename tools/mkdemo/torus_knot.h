#pragma once
// A trefoil knot drawn as a tube: the demo's mesh.

#include "mesh/mesh_model.h"

namespace zen::mkdemo {

// `segments` rings of `sides` vertices along the knot, with a normal per
// vertex and two texture records; every ring joins the next with two
// triangles per side.
mesh::Mesh torusKnot(mesh::MeshKind kind, int segments, int sides);

}  // namespace zen::mkdemo
