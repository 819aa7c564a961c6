/*
 * Adapts a mesh file reader to the viewer. Initialize opens a path, loadOnDemand reads the body
 * once and caches it in m_body, and GetInformation and LoadWith both draw on that cache. LoadWith
 * appends vertices and normals after whatever the builder already holds, offsets every index by
 * those bases, and reports one progress step per polygon.
 */
#include "models/mesh_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zen::models {
namespace {

// The progress bar's largest value.
constexpr int kProgressLimit = 32767;

// Clamps counts to the bar's range: 100000 polygons give 32767, and later steps stay pinned there.
int progressValue(std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, kProgressLimit)); }

void line(std::string& text, std::string_view a, std::string_view b = {}) {
  text.append(a).append(b).append("\r\n");
}

}  // namespace

bool CMeshFile::Initialize(const std::string& lpPathName) {
  // m_sPath is cleared on failure, so only a path that opened successfully short-cuts; a failing
  // path is tried again each time.
  if (!m_sPath.empty() && lpPathName == m_sPath) return true;
  // The previous file's body and path are dropped before opening, so a failure keeps nothing of
  // it.
  m_bLoaded = false;
  m_body = {};
  m_sPath.clear();
  // Only a plain file can be a mesh: opening a named pipe or a device would
  // wait for a writer, perhaps for ever.
  std::error_code ec;
  m_bValid = std::filesystem::is_regular_file(lpPathName, ec) && m_reader.open(lpPathName);
  if (m_bValid)
    m_sPath = lpPathName;
  else
    m_reader.close();  // nothing of a file that is no mesh is kept or read later
  return m_bValid;
}

void CMeshFile::loadOnDemand() {
  if (m_bLoaded) return;
  m_body = m_reader.loadBody();
  // m_bLoaded follows the body's own flag, so a body that failed to load is read again on the next
  // request.
  m_bLoaded = m_body.loaded;
}

std::string CMeshFile::GetInformation() {
  if (!m_reader.isOpen()) return {};
  loadOnDemand();
  const mesh::BlockCounts& counts = m_body.counts;
  std::string text;
  line(text, "Vertexes : ", std::to_string(counts.vertices));
  line(text, "Polygons : ", std::to_string(counts.polygons));
  line(text, "");
  line(text, "Texture(s) Info(s) : ", std::to_string(counts.textures));
  for (std::size_t i = 0; i < m_body.mesh.textures.size(); ++i) {
    const mesh::TextureInfo& info = m_body.mesh.textures[i];
    line(text, "Info# ", std::to_string(i));
    line(text, " a) ", info.a);
    line(text, " b) ", info.b);
    line(text, " c) ", info.c);
    line(text, " d) ", info.d);
  }
  return text;
}

bool CMeshFile::LoadWith(MeshBuilder& mesh) {
  m_skipped = 0;
  if (m_reader.isOpen()) {
    loadOnDemand();
    const mesh::Mesh& model = m_body.mesh;
    // The bases let a load append to existing content instead of pointing into the builder's
    // earlier vertices and normals.
    const std::size_t vertexBase = mesh.GetVertexCount(), normalBase = mesh.normalCount();
    mesh.reserve(vertexBase + model.vertices.size(), mesh.GetFaceCount() + model.polygons.size(),
                 mesh.cornerVertices().size() + 3 * model.polygons.size());
    for (const mesh::Vertex& v : model.vertices) mesh.AddVertex(v.x, v.y, v.z);
    for (const mesh::Normal& n : model.normals) mesh.AddNormal(n.x, n.y, n.z);
    if (m_progress) m_progress->setMaximum(progressValue(model.polygons.size()));
    const std::size_t vertexCount = model.vertices.size(), normalCount = model.normals.size();
    for (std::size_t j = 0; j < model.polygons.size(); ++j) {
      const auto& index = model.polygons[j].index;
      // Each index serves as both vertex and normal index, so it must be below both counts;
      // negative 16-bit values are rejected before the unsigned cast.
      const bool inRange = std::all_of(index.begin(), index.end(), [&](std::int16_t k) {
        return k >= 0 && static_cast<std::size_t>(k) < vertexCount && static_cast<std::size_t>(k) < normalCount;
      });
      if (inRange) {
        MeshBuilder::Face face = mesh.CreateFace();
        for (std::int16_t k : index)
          face.AddVertexAndNormalIndexed(static_cast<std::uint32_t>(vertexBase + k), static_cast<std::uint32_t>(normalBase + k));
      } else {
        ++m_skipped;
      }
      setValue(progressValue(j));
    }
  }
  // Resets the bar after the load, and also when no file is open.
  setValue(0);
  return false;
}

}  // namespace zen::models
