#pragma once
// Game meshes as Wavefront OBJ files (".obj" with its ".mtl"), in the
// editors' frame (mesh_rest.h): a "v" line per vertex in the file's order,
// a "vn" line per normal when there is one per vertex, an "f" line per
// triangle, and one material per texture record, named after its first text
// (blanks made "_"), with "map_Kd" naming the bitmap's picture when that
// bitmap is exported beside the mesh. The texture records' four texts and
// the rest of the file ride in one comment line (kRestComment, then base64
// JSON), which an editor that rewrites the file drops: such a file is read
// as any other OBJ file. The comment also holds the position each "v" line
// shows, by vertex number: OBJ has no place for a vertex's number, and a file
// that kept the comment but not the order has its vertices known again by
// their positions (rest_matching.h).
//
// The numbers are written with nine significant digits, which give back
// every float exactly, so that a file that keeps the comment comes back byte
// for byte through readOwnObj.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "mesh/mesh_model.h"
#include "models/exchange/gltf_model.h"
#include "models/exchange/mesh_rest.h"

namespace zen::models {

inline constexpr char kRestComment[] = "# zenthar mesh: ";

struct ObjFiles {
  std::string obj;
  std::string mtl;
};

// `baseName` names the files: the OBJ file names "baseName.mtl" as its library.
ObjFiles writeObj(const mesh::Mesh& mesh, const MeshRest& rest, const std::vector<std::string>& textureImages,
                  const std::string& baseName);

// Reads an OBJ file of ours (one that still has a line starting with
// kRestComment), back in the game's frame.
GltfReadResult readOwnObj(std::string_view text);

}  // namespace zen::models
