#include "mesh/mesh_file.h"

#include <filesystem>
#include <new>
#include <string_view>

#include "mesh/mesh_report.h"
#include "mesh/x_text_export.h"

namespace zen::mesh {
namespace {

constexpr const char* kExportFilter = "Direct X Model (*.x)|*.x";

std::string afterLast(std::string_view text, char mark) {
  const auto at = text.rfind(mark);
  return std::string(at == std::string_view::npos ? text : text.substr(at + 1));
}

}  // namespace

bool CMeshFile::Initialize(const std::string& lpPathName, core::Picture* hDesDC, core::MemberList* oLv) {
  if (!m_sPath.empty() && lpPathName == m_sPath) return true;  // nothing is read again

  // A new path starts afresh: nothing of another file's state is kept.
  m_sPath.clear();
  m_bValid = m_bLoaded = false;
  m_body = {};
  m_sFileName = afterLast(lpPathName, '/');
  m_sExtension = lpPathName.rfind('.') == std::string::npos ? std::string() : afterLast(lpPathName, '.');
  m_hDesDC = hDesDC;
  m_oLv = oLv;
  m_bValid = m_file.open(lpPathName, m_trustedKind);  // a file that cannot be opened leaves it closed
  if (m_bValid) m_sPath = lpPathName;
  return m_bValid;
}

void CMeshFile::TrustCallerClass(std::uint32_t classId) {
  m_trustedKind = classId == core::class_id::kAMesh ? MeshKind::Amh : MeshKind::Msh;
  m_sPath.clear();  // the next Initialize reads the file again
}

std::string CMeshFile::Information() { return m_bValid ? "Mesh File" : ""; }

bool CMeshFile::loadOnDemand() {
  if (!m_bLoaded) {
    m_body = m_file.loadBody();
    m_bLoaded = m_body.loaded;
  }
  return m_bLoaded;
}

// The report goes into the report pane; a load that failed part-way shows the
// counts read so far. Always false.
bool CMeshFile::Show(core::Picture*) {
  if (!m_file.isOpen()) return false;
  std::string text;
  try {
    loadOnDemand();
    text = meshReport(m_body);
  } catch (const std::bad_alloc&) {
    text = xTextHeaderLines() + "Out of memory !!!\r\n}\r\n";
  }
  if (m_services.report) m_services.report->setText(std::move(text));
  return false;
}

// Exports a mesh that loaded as .x text. The text goes through a temporary
// file that replaces the destination only when complete, so a failure leaves
// an existing file as it was; the user is told of it. Always false.
bool CMeshFile::SaveAs() {
  core::FileDialog* dialog = m_services.fileDialog;
  if (!m_file.isOpen() || !dialog) return false;
  try {
    if (!loadOnDemand()) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }

  core::FileDialogSettings& settings = dialog->settings;
  settings.filter = kExportFilter;
  settings.filterIndex = 1;
  settings.fileName = m_sFileName;
  settings.defaultExtension.clear();
  settings.flags = core::dialog_flag::kPathMustExist;
  if (!dialog->showSave()) return false;  // cancelled
  const std::string path = settings.fileName;
  if (path.empty()) return false;

  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec)) &&
      !(m_services.messages && m_services.messages->askYesNo(core::overwriteQuestion(path), core::kHandlerMessageTitle)))
    return false;

  // The export reaches its destination only as a complete file.
  if (const std::string problem = saveXText(m_body.mesh, path); !problem.empty())
    m_services.reportWriteFailure(path, problem);
  return false;
}

}  // namespace zen::mesh
