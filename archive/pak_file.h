#pragma once
// The explorer's handler for PAK archives: checks the archive header, lists
// the members in the member list (name, packed and original size as 16-column
// texts, extension, the member offset as tag) and saves the selected member:
// a stored member as it is, an imploded one in a ZIP wrapper, as its raw
// implode stream or decoded (archive/member_decoding.h).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "archive/pak_directory.h"
#include "core/ports/handler_services.h"
#include "core/vesk_file.h"

namespace zen::archive {

// The size column's text: the decimal number (a "-" first when negative),
// preceded by spaces up to 16 characters; longer numbers get no spaces.
std::string sizeColumnText(std::int32_t size);
// The number a size column text holds: leading spaces, an optional "-", then
// digits and nothing else, within 32 bits. Nothing for any other text.
std::optional<std::int32_t> parseSizeColumnText(std::string_view text);

// The name a save dialog proposes for a member: a plain file name whatever
// the member's name holds. The name ends at a NUL byte (as a C string would),
// only the part after its last "/" or "\" is kept, and "." or ".." propose
// nothing.
std::string proposedFileName(std::string_view memberName);

class CPAKFile final : public core::CVeskFile {
 public:
  explicit CPAKFile(core::HandlerServices services) : m_services(services) {}

  bool Initialize(const std::string& lpPathName, core::Picture* hDesDC, core::MemberList* oLv) override;
  bool SaveAs() override;
  std::string Information() override;
  bool Show(core::Picture* hDesDC) override;
  std::int32_t Width() override { return -1; }
  std::int32_t Height() override { return -1; }
  // Open as: the header's class is not checked; the header must still be whole.
  void TrustCallerClass(std::uint32_t) override { m_bTrustClass = true; }
  std::string Refusal() override;

 private:
  using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

  // The directory entry of the selected row, when the row's texts and tag
  // name an entry of the archive whose data lies inside the file.
  std::optional<PakEntry> selectedMember();
  bool saveDecoded(const PakEntry& member, const std::string& path);

  core::HandlerServices m_services;
  File m_hFile{nullptr, &std::fclose};
  core::Picture* m_hDesDC = nullptr;  // held, not used
  core::MemberList* m_oLv = nullptr;
  std::string m_sPath;
  bool m_bValid = false;  // the whole 20-byte header was read and names a PAK archive
  bool m_bShown = false;  // the whole directory is in the member list
  bool m_bTrustClass = false;  // Open as chose this handler: the class is not checked
  std::int32_t m_lMagic = 0;
  std::int32_t m_lClassId = 0;
  std::int32_t m_lEntryCount = 0;
};

}  // namespace zen::archive
