// Any bytes as a mesh: headers, body, report and export; headers that name
// no mesh are read again as Open as reads them, their class taken as given. The load gets a
// small zero-fill limit: with the default, a small file may make it fill
// 64 MiB of zeros, and the fuzzer would crawl.

#include "mesh/mesh_format.h"
#include "mesh/mesh_loader.h"
#include "mesh/mesh_report.h"
#include "mesh/x_text_export.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  auto headers = zen::mesh::readMeshHeaders(file);
  if (!zen::mesh::isValidMesh(headers))
    zen::mesh::trustMeshClass(headers, size % 2 ? zen::mesh::MeshKind::Amh : zen::mesh::MeshKind::Msh);
  if (!zen::mesh::isValidMesh(headers)) return 0;
  const auto body = zen::mesh::loadMeshBody(file, headers, zen::mesh::LoadOptions{1 << 16});
  (void)zen::mesh::meshReport(body);
  if (body.loaded) (void)zen::mesh::xText(body.mesh);
  return 0;
}
