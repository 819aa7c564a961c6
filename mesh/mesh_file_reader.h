#pragma once
// An open mesh file, as the explorer and the viewer hold it: validated from
// its two headers when opened, its body loaded on request, read strictly
// forward from right after the section header.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "mesh/mesh_format.h"
#include "mesh/mesh_model.h"

namespace zen::mesh {

class MeshFileReader {
 public:
  // Closes any open file, opens `path` read-only and reads the two headers.
  // Returns isValid(). A file that cannot be opened leaves the reader closed.
  // With `trustedKind` (Open as), the mesh header's magic and class are taken
  // to be that kind's whatever the file holds; the section header is checked.
  bool open(const std::filesystem::path& path, std::optional<MeshKind> trustedKind = std::nullopt);
  void close();

  bool isOpen() const { return m_file.is_open(); }
  bool isValid() const { return isOpen() && m_problem.empty(); }
  // Why the last open gave no valid mesh; empty after a valid one.
  const std::string& problem() const { return m_problem; }
  const MeshHeaders& headers() const { return m_headers; }

  // Reads the body from the section offset + 28. Works on any open file, valid
  // or not; on a closed reader it gives an empty, unloaded body.
  MeshBody loadBody();

 private:
  std::ifstream m_file;
  MeshHeaders m_headers;
  std::string m_problem = "no file";
};

}  // namespace zen::mesh
