#include "archive/pak_file.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <new>
#include <vector>

#include "archive/member_decoding.h"
#include "archive/path_helpers.h"
#include "archive/zip_wrapper.h"
#include "core/output_file.h"
#include "core/regular_file.h"
#include "core/resource_header.h"

namespace zen::archive {
namespace {

constexpr std::size_t kSizeColumnWidth = 16;
constexpr const char* kStoredFilter = "All Files (*.*)|*.*";
constexpr const char* kImplodedFilter =
    "Zip File (*.zip)|*.zip|PKWare DCL Imploding|*.*|All Files (*.*)|*.*";

// What the save dialog's filter index picks for an imploded member: the ZIP
// wrapper, the raw stream, or the decoded file.
enum class SaveForm { Stored, ZipWrapper, ImplodeStream, Decoded };

// Opens a regular file read-only; anything else (a folder, a FIFO that would
// block, a device) is no archive.
std::FILE* openRegularFile(const std::string& path) {
  const int fd = core::openRegularFile(path);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) ::close(fd);
  return file;
}

core::MemberRow memberRow(PakEntry& entry) {
  core::MemberRow row;
  row.subItems = {sizeColumnText(entry.packedSize), sizeColumnText(entry.originalSize), GetExtension(entry.name)};
  row.text = std::move(entry.name);
  row.tag = entry.offset;
  return row;
}

// The member's packed bytes; nothing when they cannot all be read.
std::optional<std::vector<std::uint8_t>> readMemberData(std::FILE* archive, const PakEntry& entry) {
  try {
    std::vector<std::uint8_t> data(static_cast<std::size_t>(entry.packedSize));
    if (std::fseek(archive, entry.offset, SEEK_SET) != 0 ||
        (!data.empty() && std::fread(data.data(), 1, data.size(), archive) != data.size()))
      return std::nullopt;
    return data;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace

std::string sizeColumnText(std::int32_t size) {
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof digits, size).ptr;
  const auto length = static_cast<std::size_t>(end - digits);
  std::string text(length < kSizeColumnWidth ? kSizeColumnWidth - length : 0, ' ');
  text.append(digits, length);
  return text;
}

std::optional<std::int32_t> parseSizeColumnText(std::string_view text) {
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string proposedFileName(std::string_view memberName) {
  memberName = memberName.substr(0, memberName.find('\0'));
  if (const auto separator = memberName.find_last_of("/\\"); separator != std::string_view::npos)
    memberName.remove_prefix(separator + 1);
  if (memberName == "." || memberName == "..") return {};
  return std::string(memberName);
}

bool CPAKFile::Initialize(const std::string& lpPathName, core::Picture* hDesDC, core::MemberList* oLv) {
  m_oLv = oLv;
  m_hDesDC = hDesDC;
  m_sPath = lpPathName;
  m_hFile.reset(openRegularFile(lpPathName));
  m_bValid = m_bShown = false;
  m_lMagic = m_lClassId = m_lEntryCount = 0;
  if (!m_hFile) return false;

  // The registry has checked the magic; the handler wants its class (unless
  // Open as chose it) and all 20 header bytes.
  const PakDirectoryReader directory(m_hFile.get());
  if (!directory.headerComplete()) return false;
  m_lMagic = static_cast<std::int32_t>(directory.header().magic);
  m_lClassId = static_cast<std::int32_t>(directory.header().classId);
  m_lEntryCount = static_cast<std::int32_t>(directory.header().entryCount);
  m_bValid = m_bTrustClass || static_cast<std::uint32_t>(m_lClassId) == core::class_id::kPak;
  return m_bValid;
}

std::string CPAKFile::Refusal() {
  if (m_bValid) return {};
  if (!m_hFile) return "The archive cannot be opened";
  return m_lClassId == 0 && m_lMagic == 0 ? "The file is shorter than a PAK header (20 bytes)"
                                          : "The header names no PAK archive";
}

std::string CPAKFile::Information() { return m_bValid ? "DCL Imploding Packed File" : ""; }

// Lists the whole directory once. A directory that ends early keeps the rows
// read so far and leaves m_bShown clear, so the next Show reads it again;
// once listed, the list (and the user's sort order) stays as it is.
bool CPAKFile::Show(core::Picture*) {
  if (m_bShown) return true;
  if (!m_hFile) {
    m_bShown = true;
    return false;
  }
  if (!m_oLv) return false;
  m_oLv->clear();

  std::vector<core::MemberRow> rows;
  bool complete = true;
  if (m_lEntryCount > 0) {  // the count is a signed number: a negative one lists nothing
    PakDirectoryReader directory(m_hFile.get());
    const auto count = static_cast<std::uint64_t>(m_lEntryCount);
    // Every entry takes at least 16 bytes of the file: the file bounds the rows.
    rows.reserve(static_cast<std::size_t>(std::min(count, directory.fileSize() / kPakEntryFixedSize)));
    for (PakEntry entry; rows.size() < count && directory.next(entry);) rows.push_back(memberRow(entry));
    complete = rows.size() == count;
  }
  m_oLv->addRows(std::move(rows));
  m_bShown = complete;
  return complete;
}

// The row's texts are checked against the archive itself: its sizes must be
// numbers, and its name, tag and sizes must be those of a directory entry
// whose data lies in the file. Anything else saves nothing.
std::optional<PakEntry> CPAKFile::selectedMember() {
  if (!m_oLv || !m_hFile) return std::nullopt;
  const std::vector<int> selected = m_oLv->selectedRows();
  if (selected.empty() || selected.front() < 0 || selected.front() >= m_oLv->count()) return std::nullopt;
  const core::MemberRow& row = m_oLv->row(selected.front());
  const auto packedSize = parseSizeColumnText(row.subItems[0]);
  const auto originalSize = parseSizeColumnText(row.subItems[1]);
  if (!packedSize || !originalSize || *packedSize < 0 || *originalSize < 0) return std::nullopt;

  PakDirectoryReader directory(m_hFile.get());
  for (PakEntry entry; directory.next(entry);) {
    if (entry.offset == row.tag && entry.packedSize == *packedSize && entry.originalSize == *originalSize &&
        entry.name == row.text)
      return directory.dataInFile(entry) ? std::optional(std::move(entry)) : std::nullopt;
  }
  return std::nullopt;
}

// Saves the selected member where the user chooses. Everything is checked
// and the member's data read before the destination is touched, and the
// destination is replaced only by a complete file: a failure leaves an
// existing file as it was.
bool CPAKFile::SaveAs() {
  core::FileDialog* dialog = m_services.fileDialog;
  if (!dialog) return false;
  const std::optional<PakEntry> member = selectedMember();
  if (!member) return false;

  const bool stored = member->isStored();
  core::FileDialogSettings& settings = dialog->settings;
  settings.filter = stored ? kStoredFilter : kImplodedFilter;
  settings.filterIndex = 1;
  settings.fileName = proposedFileName(member->name);
  settings.defaultExtension.clear();
  settings.flags = core::dialog_flag::kPathMustExist;
  if (!dialog->showSave()) return false;  // cancelled
  const std::string path = settings.fileName;
  if (path.empty()) return false;

  SaveForm form = SaveForm::Stored;
  if (!stored) {
    if (settings.filterIndex == 1) form = SaveForm::ZipWrapper;
    else if (settings.filterIndex == 2) form = SaveForm::ImplodeStream;
    else if (settings.filterIndex == 3) form = SaveForm::Decoded;
    else return false;
  }
  if (form == SaveForm::ZipWrapper && member->name.size() > kZipMaxNameLength) return false;
  // A member never replaces the archive it is read from.
  if (isSameFile(path, m_sPath)) {
    m_services.reportWriteFailure(path, "it is the archive the member is read from");
    return false;
  }
  if (FileExists(path) &&
      !(m_services.messages && m_services.messages->askYesNo(core::overwriteQuestion(path), core::kHandlerMessageTitle)))
    return false;

  if (form == SaveForm::Decoded) return saveDecoded(*member, path);
  const auto data = readMemberData(m_hFile.get(), *member);
  if (!data) return false;
  std::string error;
  bool written = false;
  if (form == SaveForm::ZipWrapper) {
    const auto originalSize = static_cast<std::uint32_t>(member->originalSize);
    std::vector<std::uint8_t> wrapper;
    try {
      wrapper = buildZipWrapper(member->name, *data, originalSize, explodedCrc32(*data, originalSize));
    } catch (const std::bad_alloc&) {
      return false;
    }
    written = core::writeWholeFile(path, wrapper, &error);
  } else {
    written = core::writeWholeFile(path, *data, &error);
  }
  if (!written) m_services.reportWriteFailure(path, error);
  return written;
}

// Decodes the member straight into the destination's temporary file; only
// a member that decodes to exactly its original size takes the name.
bool CPAKFile::saveDecoded(const PakEntry& member, const std::string& path) {
  const std::uint64_t archiveSize = PakDirectoryReader(m_hFile.get()).fileSize();
  core::OutputFile out(path);
  if (!out.isOpen()) {
    m_services.reportWriteFailure(path, out.errorText());
    return false;
  }
  const MemberDecodeResult result =
      decodeMember(m_hFile.get(), archiveSize, member, [&](auto block) { return out.write(block); });
  if (result.outcome == MemberDecodeOutcome::Stopped || (result.ok() && !out.commit())) {
    m_services.reportWriteFailure(path, out.errorText());
    return false;
  }
  if (!result.ok()) {
    out.discard();
    m_services.reportWriteFailure(path, memberDecodeMessage(result, member, archiveSize));
    return false;
  }
  return true;
}

}  // namespace zen::archive
