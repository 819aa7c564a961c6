// Extract: the members chosen in the member list (all of them when none is
// chosen) decoded into a folder the user picks, on a worker thread behind a
// progress dialog that can cancel the run, ending with a summary of what was
// extracted and what failed, and why.

#include <QAction>
#include <QFileDialog>
#include <QProgressDialog>
#include <QTimer>
#include <future>

#include "archive/member_extraction.h"
#include "archive/pak_file.h"
#include "explorer/file_system_lists.h"
#include "explorer/frm_main.h"
#include "explorer/qt_member_list.h"
#include "explorer/qt_ports.h"

namespace zen::explorer {

void frmMain::extractMembersCommand() {
  if (m_panesFile.isEmpty() || !m_oListView->isVisible() || m_oListView->count() == 0) return;
  std::vector<int> rows = m_oListView->selectedRows();
  if (rows.empty())
    for (int i = 0; i < m_oListView->count(); ++i) rows.push_back(i);
  std::vector<archive::PakEntry> members;
  for (int i : rows) {
    const core::MemberRow& row = m_oListView->row(i);
    const auto packedSize = archive::parseSizeColumnText(row.subItems[0]);
    const auto originalSize = archive::parseSizeColumnText(row.subItems[1]);
    if (packedSize && originalSize) members.push_back({row.text, row.tag, *packedSize, *originalSize});
  }
  const QString folder = m_chooseFolder ? m_chooseFolder()
                                        : QFileDialog::getExistingDirectory(this, "Extract members into",
                                                                            fromPath(m_fileDialog->settings.folder));
  if (folder.isEmpty() || members.empty()) return;

  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto done = std::make_shared<std::atomic<std::size_t>>(0);
  std::future<archive::ExtractionSummary> run =
      std::async(std::launch::async, [archivePath = toPath(m_panesFile), members, to = toPath(folder), stop, done] {
        return archive::extractMembers(archivePath, members, to, *stop, [&](std::size_t n) { *done = n; });
      });
  QProgressDialog progress("Extracting members ...", "Cancel", 0, static_cast<int>(members.size()), this);
  progress.setWindowTitle("Extract");
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  connect(&progress, &QProgressDialog::canceled, this, [stop] { *stop = true; });
  QTimer poll;
  connect(&poll, &QTimer::timeout, this, [&] {
    progress.setValue(static_cast<int>(done->load()));
    if (run.wait_for(std::chrono::seconds(0)) == std::future_status::ready) progress.reset();
  });
  poll.start(50);
  if (run.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) progress.exec();
  poll.stop();
  const archive::ExtractionSummary summary = run.get();  // a cancelled run ends at the next block
  m_oFile->refresh();
  m_messages->show(summary.text(), "Extract",
                   summary.failed.empty() ? core::MessageIcon::Information : core::MessageIcon::Warning);
}

}  // namespace zen::explorer
