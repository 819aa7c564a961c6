#pragma once
// Game meshes as glTF 2.0 files, written and read with tinygltf.
//
// Written: one binary file (".glb") in the editors' frame (mesh_rest.h):
// positions, normals (when the mesh has one per vertex), each vertex's
// number in the application attribute `_VERTEX_ID` (so that no vertex is
// joined and import knows each one again), the triangles, and one material
// per texture record, named after its first text, carrying all four texts in
// its `extras` and, when the bitmap a text names is exported beside it, the
// number of the file's texture that shows that bitmap's picture (`extras`
// again: glTF binds a texture to a material only for meshes with texture
// coordinates, which the game's meshes lack). The mesh's `extras` hold the
// rest of the file.
//
// Read: any glTF 2.0 file (".glb", or ".gltf" with its buffers in data URIs
// or in files beside it); every accessor is checked against its buffer, and
// the triangles of every node's meshes are placed by the node matrices.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mesh/mesh_model.h"
#include "models/exchange/mesh_rest.h"

namespace zen::models {

// `textureImages[i]`: the image file of texture record i's material, or empty.
std::vector<std::uint8_t> writeGlb(const mesh::Mesh& mesh, const MeshRest& rest,
                                   const std::vector<std::string>& textureImages, const std::string& name);

// What a glTF file (or an OBJ file of ours, obj_model.h) shows, back in the game's frame.
struct GltfMesh {
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 3>> normals;  // empty when the file has none
  std::vector<std::int64_t> vertexIds;        // each vertex's number (-1: none known); empty when none has one
  std::vector<std::array<std::uint32_t, 3>> triangles;
  std::vector<mesh::TextureInfo> textures;  // texts only
  std::optional<MeshRest> rest;
  std::string restProblem;  // why the extras were refused, when they were
};

struct GltfReadResult {
  bool ok = false;
  std::string error;
  GltfMesh mesh;
};

// Reads `bytes`, a glTF file in `folder` (where its buffer files lie); the
// file's size bounds the triangles taken (the models' budget, models/model_budget.h).
GltfReadResult readGltf(std::span<const std::uint8_t> bytes, const std::filesystem::path& folder);

// Latin-1 texts (one character per byte) as UTF-8, and back ('?' for a
// character beyond Latin-1).
std::string utf8OfLatin1(const std::string& text);
std::string latin1OfUtf8(const std::string& text);

}  // namespace zen::models
