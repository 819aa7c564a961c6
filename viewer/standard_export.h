#pragma once
// The scene's mesh builder as a glTF binary (".glb") or a Wavefront OBJ
// (".obj" with its ".mtl" beside it), written by the same exporters as
// zenconv's (modelexport/), so that a model opened in the viewer reaches any
// 3-D editor.
//
// What the files get: one mesh per material, polygons as fans of triangles,
// each corner's normal, texture coordinates and vertex colours when the
// builder has them, and the materials' diffuse colours and texture names.
// The builder's left-handed coordinates become the right-handed ones these
// formats use (z negated, corners in the other order), so the viewer reads
// the files back as they were.

#include <filesystem>
#include <string>

#include "viewer/mesh_builder.h"

namespace zen::viewer {

enum class StandardFormat { GltfBinary, WavefrontObj };

// Writes `builder` to `path` (and, for OBJ, the material library beside it,
// named after `path` with ".mtl"), each file beside its destination first
// and renamed into place. False with the reason on failure.
bool saveStandardModel(const MeshBuilder& builder, const std::filesystem::path& path, StandardFormat format,
                       std::string* error);

}  // namespace zen::viewer
