#pragma once
// Game meshes to standard model files and back, through Assimp.
//
// Export gives one glTF 2.0 binary (".glb") and one Wavefront OBJ (".obj"
// with its ".mtl") of the mesh: its vertices, triangles and per-vertex
// normals as the file holds them (no change of axes, so a round trip gives
// the same numbers), and one material per texture record, named after the
// record's first text and carrying its second as the diffuse texture; the
// third and fourth texts, when set, follow the name after "|". As glTF keeps
// only the material a mesh uses, every record also rides in an empty node
// named "texture record N: A|B|C|D", which import reads first. The texture
// coordinates hold each vertex's number, so that no exporter joins vertices.
//
// Import reads anything Assimp reads. The library runs in a helper process
// with limits on memory and processor time, so a hostile model gives a
// message, never a crash or an unbounded allocation here. Faces become
// triangles, the node hierarchy is applied, normals are made where the file
// has none, and every mesh of the file joins one game mesh.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "mesh/mesh_format.h"
#include "mesh/mesh_model.h"
#include "tools/zenconv/conversion.h"

namespace zen::zenconv {

// Vertices a game mesh can index: triangle corners are signed 16-bit numbers.
inline constexpr std::size_t kMaxMeshVertices = 32768;
// The largest model file read.
inline constexpr std::uintmax_t kMaxModelFileSize = std::uintmax_t{256} << 20;

// The ".glb", ".obj" and ".mtl" files of the mesh in `file`; `baseName` is
// the name the files get (without those extensions), which the OBJ file uses
// to name its material library.
Conversion meshToModels(std::span<const std::uint8_t> file, const std::string& baseName);

// The same for a mesh model in memory.
Conversion modelsOfMesh(const mesh::Mesh& mesh, const std::string& baseName);

// The game mesh file of `kind` for the model file at `path`.
Conversion modelToMesh(const std::filesystem::path& path, mesh::MeshKind kind);

}  // namespace zen::zenconv
