// The archive member under the member list's cursor, shown as a loose file
// of its kind is when selected: its class in the status bar and its decoded
// bytes dumped in the report pane, with the same page keys. The decoding
// runs off the window's thread (MemberPreview); what went wrong (a broken
// stream, a directory entry that lies) takes the place of the class.

#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "archive/pak_file.h"
#include "explorer/frm_main.h"
#include "explorer/member_preview.h"
#include "explorer/qt_member_list.h"
#include "explorer/qt_ports.h"
#include "images/binary_dump.h"

namespace zen::explorer {

void frmMain::connectMemberPreview() {
  m_memberPreview = new MemberPreview({m_fileDialog, m_messages, m_reportPane.get()}, this);
  connect(m_oListView->selectionModel(), &QItemSelectionModel::currentChanged, this, &frmMain::memberSelected);
  connect(m_memberPreview, &MemberPreview::decoded, this, &frmMain::showDecodedMember);
}

void frmMain::memberSelected() {
  const QModelIndex current = m_oListView->currentIndex();
  if (!current.isValid() || m_panesFile.isEmpty() || current.row() >= m_oListView->count()) {
    m_memberPreview->clear();
    return;
  }
  const core::MemberRow& row = m_oListView->displayedRow(current.row());
  const auto packedSize = archive::parseSizeColumnText(row.subItems[0]);
  const auto originalSize = archive::parseSizeColumnText(row.subItems[1]);
  if (!packedSize || !originalSize) {
    m_memberPreview->clear();
    return;
  }
  m_memberPreview->select(toPath(m_panesFile), {row.text, row.tag, *packedSize, *originalSize});
}

void frmMain::showDecodedMember() {
  const DecodedMember& member = m_memberPreview->current();
  const FileClass found = m_memberPreview->classify();
  m_panels[1]->setText(fromLatin1(found.extension));
  m_panels[0]->setText(fromLatin1(member.problem.empty() ? found.information : member.problem));
  m_oVScroll->show();
  images::CBINFile& dump = binFile();
  const std::string path = member.file.procPath();
  try {
    if (!path.empty() && dump.Initialize(path, nullptr, m_oListView)) {
      dump.Show(nullptr);
      return;
    }
  } catch (const std::exception&) {
  }
  m_tReport->clear();
}

}  // namespace zen::explorer
