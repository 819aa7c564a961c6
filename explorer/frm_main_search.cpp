// Edit > Find in folder: the search window, and showing a result it
// activates in the explorer's own lists.
#include <QAction>
#include <QMenu>
#include <filesystem>
#include <sys/stat.h>

#include "explorer/file_system_lists.h"
#include "explorer/find_in_folder.h"
#include "explorer/frm_main.h"
#include "explorer/member_filter_bar.h"
#include "explorer/member_preview.h"
#include "explorer/qt_member_list.h"

namespace zen::explorer {

void frmMain::createSearchActions(QMenu* edit) {
  auto* find = new QAction("&Find in folder...", this);
  find->setObjectName("mnuFindInFolder");
  find->setShortcut(QKeySequence("Ctrl+Shift+F"));
  connect(find, &QAction::triggered, this, &frmMain::findInFolderCommand);
  edit->addAction(find);
}

void frmMain::findInFolderCommand() {
  if (!m_findInFolder) {
    m_findInFolder = new FindInFolder(this);
    connect(m_findInFolder, &FindInFolder::hitActivated, this, &frmMain::showSearchHit);
    connect(m_memberPreview, &MemberPreview::decoded, this, &frmMain::followSearchHit);
  }
  if (!m_findInFolder->run().running()) m_findInFolder->setFolder(m_oDir->nativePath());
  m_findInFolder->show();
  m_findInFolder->raise();
  m_findInFolder->activateWindow();
}

void frmMain::showSearchHit(const search::SearchHit& hit) {
  const std::filesystem::path path(hit.path);
  struct stat info {};
  if (::lstat(hit.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {  // a folder the search could not read
    m_oDir->setNativePath(hit.path);
    return;
  }
  if (m_oDir->nativePath() != path.parent_path().native() && !m_oDir->setNativePath(path.parent_path().native())) return;
  if (!m_oFile->setCurrentNativeFile(path.filename().native())) return;  // a link or a FIFO is not listed
  selectFile();
  if (hit.members.empty()) return;
  activateFile();  // the archive's members fill the member list
  // The outermost member is selected; each archive on the way to a member
  // inside it is opened, as quick view opens it, once it is decoded.
  m_hitMembersLeft.assign(hit.members.begin() + 1, hit.members.end());
  if (!selectMemberNamed(hit.members.front())) m_hitMembersLeft.clear();
}

bool frmMain::selectMemberNamed(const std::string& name) {
  for (int pass = 0; pass < 2; ++pass) {
    for (int row = 0; row < m_oListView->count(); ++row)
      if (m_oListView->row(row).text == name && m_oListView->table().positionOf(row) >= 0) {
        m_oListView->setCurrentRow(row);
        return true;
      }
    if (!m_oListView->table().filter().active()) break;
    m_memberFilter->clear();  // the member the user asked for is never hidden
  }
  return false;
}

// After a member of a hit's chain is decoded: it is an archive, opened, and
// the next member of the chain is selected in it.
void frmMain::followSearchHit() {
  if (m_hitMembersLeft.empty()) return;
  const std::string next = m_hitMembersLeft.front();
  m_hitMembersLeft.erase(m_hitMembersLeft.begin());
  const int depth = m_nesting.depth();
  if (!openNestedArchive() || m_nesting.depth() != depth + 1 || !selectMemberNamed(next)) m_hitMembersLeft.clear();
}

}  // namespace zen::explorer
