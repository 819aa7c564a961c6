// Extract and Export, into a folder the user picks, on a worker thread
// behind a progress dialog that can cancel the run, each ending with a
// summary of what was done and what failed, and why.
//  - Extract: the members chosen in the member list (all of them when none
//    is chosen), decoded.
//  - Export: the members chosen in the member list (the whole archive when
//    none is chosen), or else the selected file, converted to PNG,
//    GIMP palettes, glTF and OBJ, and WAV by zenconv's export, run here as a
//    library: the same files zenconv writes.

#include <QAction>
#include <QFileDialog>
#include <functional>
#include <numeric>
#include <set>
#include <sstream>

#include "archive/member_extraction.h"
#include "archive/pak_file.h"
#include "convert/export_run.h"
#include "explorer/archive_nesting.h"
#include "explorer/file_system_lists.h"
#include "explorer/frm_main.h"
#include "explorer/progress_run.h"
#include "explorer/qt_member_list.h"
#include "explorer/qt_ports.h"

namespace zen::explorer {
namespace {

// The entries of the members selected in the list, in the archive's order
// (every member the filter shows when `all`).
std::vector<archive::PakEntry> selectedMembers(const QtMemberList& list, bool all = false) {
  std::vector<int> rows = list.selectedRows();
  if (all) {
    const MemberTableModel& table = list.table();
    rows.resize(static_cast<std::size_t>(table.shownCount()));
    for (int p = 0; p < table.shownCount(); ++p) rows[static_cast<std::size_t>(p)] = table.rowAt(p);
    std::sort(rows.begin(), rows.end());
  }
  std::vector<archive::PakEntry> members;
  for (int i : rows) {
    const core::MemberRow& row = list.row(i);
    const auto packedSize = archive::parseSizeColumnText(row.subItems[0]);
    const auto originalSize = archive::parseSizeColumnText(row.subItems[1]);
    if (packedSize && originalSize) members.push_back({row.text, row.tag, *packedSize, *originalSize});
  }
  return members;
}

}  // namespace

void frmMain::extractMembersCommand() {
  if (m_panesFile.empty() || !m_oListView->isVisible() || m_oListView->count() == 0) return;
  std::vector<archive::PakEntry> members = selectedMembers(*m_oListView);
  const bool all = members.empty();
  if (all) members = selectedMembers(*m_oListView, true);
  if (members.empty() || !goOnWithoutChanges("Extract")) return;
  const QString folder = askFolder("Extract members into");
  if (folder.isEmpty() || members.empty()) return;

  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto done = std::make_shared<std::atomic<std::size_t>>(0);
  const archive::ExtractionSummary summary = runWithProgress<archive::ExtractionSummary>(
      this, "Extract", "Extracting members ...", static_cast<int>(members.size()), stop, [done] { return done->load(); },
      [archivePath = m_panesFile, members, to = toPath(folder), stop, done] {
        return archive::extractMembers(archivePath, members, to, *stop, [&](std::size_t n) { *done = n; });
      });
  m_oFile->refresh();
  const QString note = all ? memberFilterNote(static_cast<int>(members.size())) : QString();
  m_messages->show(toLatin1(note) + summary.text(), "Extract",
                   summary.failed.empty() ? core::MessageIcon::Information : core::MessageIcon::Warning);
}

QString frmMain::askFolder(const QString& title) {
  return m_chooseFolder ? m_chooseFolder() : QFileDialog::getExistingDirectory(this, title, fromPath(m_fileDialog->settings.folder));
}

void frmMain::exportCommand() {
  const bool archiveOpen = !m_panesFile.empty() && m_oListView->isVisible();
  if (!archiveOpen && m_oFile->nativeFileName().empty()) return;
  const std::string path = archiveOpen ? m_panesFile : fullPath();
  // The selected members only (by name and place: names may repeat), as
  // zenconv exports them from the whole archive.
  // With none chosen while a filter is set, the members it shows.
  std::set<std::pair<std::string, std::int32_t>> chosen;
  QString note;
  if (archiveOpen) {
    std::vector<archive::PakEntry> members = selectedMembers(*m_oListView);
    if (members.empty() && m_oListView->table().filter().active()) {
      members = selectedMembers(*m_oListView, true);
      note = memberFilterNote(static_cast<int>(members.size()));
      if (members.empty()) return;
    }
    for (const archive::PakEntry& e : members) chosen.emplace(e.name, e.offset);
  }
  if (archiveOpen && !goOnWithoutChanges("Export")) return;
  const QString folder = askFolder("Export into");
  if (folder.isEmpty()) return;
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto done = std::make_shared<std::atomic<std::uint64_t>>(0);
  // An archive inside another is exported under its member's name, not the
  // in-memory file's.
  const std::string shownAs =
      archiveOpen && m_nesting.nested() ? archive::proposedFileName(m_nesting.chain().back()) : std::string();
  const convert::RunSummary summary = runWithProgress<convert::RunSummary>(
      this, "Export", "Exporting ...", static_cast<int>(chosen.size()), stop, [done] { return done->load(); },
      [path, to = toPath(folder), stop, done, chosen = std::move(chosen), shownAs] {
        convert::ExportOptions options;
        options.outputDir = to;
        options.shownAs = shownAs;
        options.stop = stop.get();
        options.filesDone = done.get();
        if (!chosen.empty())
          options.chosenMembers = [&](const archive::PakEntry& e) { return chosen.count({e.name, e.offset}) > 0; };
        std::ostringstream unused;  // no progress bar drawn: the dialog shows it
        return convert::runExport({path}, options, unused);
      });
  m_oFile->refresh();
  std::string text = toLatin1(note) + convert::summaryText(summary);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  m_messages->show(text, "Export", summary.failures.empty() ? core::MessageIcon::Information : core::MessageIcon::Warning);
}

}  // namespace zen::explorer
