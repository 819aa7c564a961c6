/*
 * Opens a mesh file, checks its two headers and loads its body on request. open always calls close
 * first, so each attempt starts from a closed reader whose problem is "no file". loadBody reads
 * forward from the section offset plus 28 on whatever open left open.
 */
#include "mesh/mesh_file_reader.h"

#include <cerrno>
#include <cstring>

#include "mesh/forward_reader.h"
#include "mesh/mesh_loader.h"

namespace zen::mesh {

bool MeshFileReader::open(const std::filesystem::path& path, std::optional<MeshKind> trustedKind) {
  close();
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    m_problem = "is a folder, not a file";
    return false;
  }
  // errno is cleared so that a value left by earlier calls is not reported; when the failed open
  // sets nothing, the message falls back to "unknown reason".
  errno = 0;
  m_file.open(path, std::ios::binary);
  if (!m_file.is_open()) {
    m_problem = std::string("cannot open: ") + (errno ? std::strerror(errno) : "unknown reason");
    return false;
  }
  m_headers = readMeshHeaders(m_file);
  // The forced kind is applied before the check, so magic and class pass while the section header
  // is still tested.
  if (trustedKind) trustMeshClass(m_headers, *trustedKind);
  m_problem = meshHeadersProblem(m_headers);
  return isValid();
}

void MeshFileReader::close() {
  if (m_file.is_open()) m_file.close();
  m_file.clear();
  m_headers = {};
  m_problem = "no file";
}

MeshBody MeshFileReader::loadBody() {
  if (!isOpen()) return {};
  // Widening to 64 bits keeps an offset near 0xFFFFFFFF plus 28 from wrapping to a small position.
  ForwardReader in(m_file, std::uint64_t{m_headers.sectionOffset()} + kHeaderSize);
  return loadMeshBody(in, m_headers.kind());
}

}  // namespace zen::mesh
