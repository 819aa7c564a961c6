#pragma once
// Game meshes to standard model files and back.
//
// Export gives one glTF 2.0 binary (".glb", gltf_model.h: lossless, with the
// file's rest in `extras`) and one Wavefront OBJ (".obj" with its ".mtl",
// through Assimp) of the mesh, both in the editors' frame (mesh_rest.h), with
// one material per texture record named after its first text and showing
// the picture of the bitmap a text names when that bitmap is exported too.
//
// Import reads glTF files, and OBJ files of ours, with the project's own
// readers (tinygltf for glTF): one that carries a mesh's rest gives that mesh
// back byte for byte, changed only where it was edited. Every other file is
// read as the viewer reads it (importModel, model_import.h: `.x` with the
// project's reader, the rest with Assimp) and its builder made a game mesh
// (mesh_of_builder.h). Both readers run in the one helper process with
// limits on memory and processor time, so a hostile model gives a message,
// never a crash or an unbounded allocation here.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "core/conversion.h"
#include "mesh/mesh_format.h"
#include "mesh/mesh_model.h"
#include "models/exchange/gltf_model.h"
#include "models/exchange/mesh_rest.h"

namespace zen::models {

// The picture file of the bitmap a texture text names, when that bitmap is
// exported beside the mesh ("knot.btm" gives "knot.btm.png"); empty otherwise.
using PictureLookup = std::function<std::string(const std::string& text)>;

// The ".glb", ".obj" and ".mtl" files of the mesh in `file`; `baseName` is
// the name the files get (without those extensions), which the OBJ file uses
// to name its material library.
core::Conversion meshToModels(std::span<const std::uint8_t> file, const std::string& baseName, const PictureLookup& pictureOf = {});

// The same for a mesh model in memory and the rest of its file.
core::Conversion modelsOfMesh(const mesh::Mesh& mesh, const MeshRest& rest, const std::string& baseName,
                        const PictureLookup& pictureOf = {});

// The game mesh file of `kind` for what a glTF or OBJ file of ours shows,
// with the rest it carries when that rest fits it (otherwise `note` says so,
// naming `fileName`). The helper process runs it; so do the fuzz targets.
std::vector<std::uint8_t> meshFileOfStandard(GltfMesh& standard, mesh::MeshKind kind, const std::string& fileName,
                                             std::string& note);

// The game mesh file of `kind` for the model file at `path`.
core::Conversion modelToMesh(const std::filesystem::path& path, mesh::MeshKind kind);

}  // namespace zen::models
