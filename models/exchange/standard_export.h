#pragma once
// The scene's mesh builder as a glTF binary (".glb") or a Wavefront OBJ
// (".obj" with its ".mtl" beside it), written by the same exporters as
// zenconv's (assimp_export.h), so that a model opened in the viewer reaches any
// 3-D editor.
//
// What the files get: one mesh per material, polygons as fans of triangles,
// each corner's normal, texture coordinates and vertex colours when the
// builder has them, and the materials' diffuse colours and texture names.
// The builder's left-handed coordinates become the right-handed ones these
// formats use (z negated, corners in the other order), so the viewer reads
// the files back as they were.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "models/mesh_builder.h"

namespace zen::models {

enum class StandardFormat { GltfBinary, WavefrontObj };

// The files of `builder` in `format` for the destination `path`: the model
// file at `path` and, for OBJ, its material library beside it (named by the
// exporter after `path`, with ".mtl"), each with its bytes.
struct StandardFiles {
  std::vector<std::pair<std::filesystem::path, std::vector<std::uint8_t>>> files;
  std::string error;  // empty when the export worked
};
StandardFiles exportStandardModel(const MeshBuilder& builder, const std::filesystem::path& path, StandardFormat format);

// Writes the files, each beside its destination first and renamed into
// place; false with the reason when one fails.
bool writeStandardFiles(const StandardFiles& files, std::string* error);

// Both steps.
bool saveStandardModel(const MeshBuilder& builder, const std::filesystem::path& path, StandardFormat format,
                       std::string* error);

}  // namespace zen::models
