#pragma once
// The explorer's handler for meshes of both kinds ("msh" and "amh"):
// validates the file from its two headers, writes the mesh report into the
// report pane and exports the mesh as DirectX .x text where the user chooses.
// The body is loaded on the first Show or SaveAs, and again after a load that
// failed.

#include <cstdint>
#include <optional>
#include <string>

#include "core/ports/handler_services.h"
#include "core/vesk_file.h"
#include "mesh/mesh_file_reader.h"
#include "mesh/mesh_model.h"

namespace zen::mesh {

class CMeshFile final : public core::CVeskFile {
 public:
  explicit CMeshFile(core::HandlerServices services) : m_services(services) {}

  bool Initialize(const std::string& lpPathName, core::Picture* hDesDC, core::MemberList* oLv) override;
  bool SaveAs() override;
  std::string Information() override;
  bool Show(core::Picture* hDesDC) override;
  std::int32_t Width() override { return -1; }
  std::int32_t Height() override { return -1; }
  // Open as: the mesh header's magic and class are taken to be those of
  // `classId` (a mesh or an animated mesh); the section header is checked as ever.
  void TrustCallerClass(std::uint32_t classId) override;
  std::string Refusal() override { return m_bValid ? std::string() : m_file.problem(); }

 private:
  // Loads the body unless a load already succeeded; true when it is loaded.
  bool loadOnDemand();

  core::HandlerServices m_services;
  MeshFileReader m_file;          // open from Initialize on, valid mesh or not
  std::string m_sPath;            // the path that last passed validation, else empty
  std::string m_sFileName;        // the path after its last separator: the proposed export name
  std::string m_sExtension;       // kept, not used
  core::Picture* m_hDesDC = nullptr;  // kept; nothing is drawn
  core::MemberList* m_oLv = nullptr;  // kept; nothing is listed
  bool m_bValid = false;
  std::optional<MeshKind> m_trustedKind;  // the kind Open as chose; none when the header decides
  bool m_bLoaded = false;
  MeshBody m_body;  // the last load, complete or not
};

}  // namespace zen::mesh
