// Any bytes as a glTF file (binary or text) and as an OBJ file of zenconv's
// own, read as the import's helper process reads them, and the game mesh
// built from what they show.

#include <string_view>

#include "models/exchange/gltf_model.h"
#include "models/exchange/model_conversion.h"
#include "models/exchange/obj_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  // Buffer files are looked up in a folder that has none.
  zen::models::GltfReadResult gltf = zen::models::readGltf(bytes, "/nonexistent");
  std::string note;
  if (gltf.ok) (void)zen::models::meshFileOfStandard(gltf.mesh, zen::mesh::MeshKind::Msh, "fuzz.glb", note);
  zen::models::GltfReadResult obj = zen::models::readOwnObj({reinterpret_cast<const char*>(data), size});
  if (obj.ok) (void)zen::models::meshFileOfStandard(obj.mesh, zen::mesh::MeshKind::Amh, "fuzz.obj", note);
  return 0;
}
