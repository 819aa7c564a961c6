#pragma once
// Assimp's exporters writing into memory: every file an exporter makes (the
// OBJ exporter makes a ".mtl" beside the ".obj") lands in a map from its
// name to its bytes, and nothing touches the disk. The caller writes them
// where they belong, each through the project's output helper.

#include <assimp/scene.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zen::models {

// Assimp's names of the formats written.
inline constexpr const char* kGltfBinary = "glb2";
inline constexpr const char* kWavefrontObj = "obj";

using ExportedFiles = std::map<std::string, std::vector<std::uint8_t>>;

// Exports `scene` in `format` as `fileName` (companion files are named after
// it by the exporter); false with the exporter's reason on failure.
bool exportScene(const aiScene& scene, const char* format, const std::string& fileName, ExportedFiles& files,
                 std::string& error);

}  // namespace zen::models
