// Edit > Find in folder: the search window, and showing a result it
// activates in the explorer's own lists.
#include <QAction>
#include <QMenu>
#include <filesystem>
#include <sys/stat.h>

#include "explorer/file_system_lists.h"
#include "explorer/find_in_folder.h"
#include "explorer/frm_main.h"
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
  // The outermost member is selected; a member of a nested archive is shown
  // by its archive until the window opens archives inside archives.
  for (int row = 0; row < m_oListView->count(); ++row)
    if (m_oListView->row(row).text == hit.members.front()) {
      m_oListView->setCurrentRow(row);
      break;
    }
}

}  // namespace zen::explorer
