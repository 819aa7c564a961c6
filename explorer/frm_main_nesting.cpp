// Archives inside archives: quick view of a member that is itself an archive
// (a PAK, or a ZIP file such as "save member" writes) lists its members in
// the member list as activating a loose archive does, and the path bar above
// the list shows the chain from the loose archive down. Backspace or Alt+Up
// in the list, or a click on an earlier part of the chain, go back up. Each
// level is an in-memory file (ArchiveNesting) that the window shows as it
// shows the loose archive, so every command that reads the archive shown
// reads it; editing is refused. Leaving the loose archive drops every level.

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <filesystem>

#include "core/vesk_files.h"
#include "explorer/archive_path_bar.h"
#include "explorer/file_system_lists.h"
#include "explorer/frm_main.h"
#include "explorer/member_pane.h"
#include "explorer/member_preview.h"
#include "explorer/member_split.h"
#include "explorer/model_preview_pane.h"
#include "explorer/preview_viewport.h"
#include "explorer/qt_member_list.h"
#include "explorer/qt_picture.h"
#include "explorer/qt_ports.h"
#include "images/image_files.h"
#include "qtports/widget_setup.h"

namespace zen::explorer {

void frmMain::connectNesting() {
  m_archivePathBar = new ArchivePathBar(m_memberPane);
  m_archivePathBar->hide();
  m_memberPane->addBarOnTop(m_archivePathBar);
  connect(m_archivePathBar, &ArchivePathBar::partChosen, this, &frmMain::goUpToArchive);
  m_archiveUp = new QAction("Back to the enclosing archive", this);
  m_archiveUp->setShortcuts({QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::ALT | Qt::Key_Up)});
  m_archiveUp->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  m_archiveUp->setEnabled(false);
  m_oListView->addAction(m_archiveUp);
  connect(m_archiveUp, &QAction::triggered, this, [this] { goUpToArchive(m_nesting.depth() - 1); });
}

bool frmMain::openNestedArchive() {
  const DecodedMember& member = m_memberPreview->current();
  if (member.pages || !ArchiveNesting::isNestableArchive(member.file.get(), member.entry.name)) return false;
  const std::string& name = member.entry.name;
  if (!member.problem.empty()) {
    m_panels[0]->setText(fromLatin1(name + " is not opened: " + member.problem));
    return true;
  }
  if (m_editing.hasChanges()) {
    m_panels[0]->setText(fromLatin1(std::filesystem::path(m_editing.path()).filename().string() +
                                    " has unsaved changes: save or discard them before opening an archive inside it"));
    return true;
  }
  if (!m_nesting.nested()) m_nesting.start(m_panesFile, m_oFile->nativeFileName());
  if (const std::string refused = m_nesting.enter(member.entry, member.file, member.size); !refused.empty()) {
    m_panels[0]->setText(fromLatin1(refused));
    return true;
  }
  showArchiveLevel();
  return true;
}

// The archive of the deepest level, listed as activating a loose one lists it.
void frmMain::showArchiveLevel() {
  m_memberPreview->clear();
  m_modelPane->forget();
  if (m_memberSplit->isOpen()) m_memberSplit->close();
  oPicture()->resize(0, 0);
  m_oListView->clear();
  m_editing.end();  // nothing to lose: a level opens only while there are no changes
  m_panesFile = m_nesting.listedPath();
  const std::vector<std::string> names = m_nesting.chain();
  core::CVeskFiles& files = registry();
  files.Forget();
  const FileClass found = classifyFile(m_panesFile, names.back(), files, imageFiles(), oPicture(), m_oListView);
  m_oImg->hide();
  m_memberPane->show();
  files.Show(oPicture());
  setSaveEnabled(files.IsAble2Save());
  setArcexEnabled(false);  // the script names archives on disk
  QStringList chain;
  for (const std::string& name : names) chain << fromLatin1(name);
  m_archivePathBar->setChain(chain);
  m_archivePathBar->show();
  m_archiveUp->setEnabled(true);
  m_fileNamePanel->setText(m_archivePathBar->text());
  m_fileNamePanel->setToolTip(m_fileNamePanel->text());
  m_panels[0]->setText(fromLatin1(found.information));
  m_panels[1]->setText(fromLatin1(found.extension));
  m_tReport->clear();
  updateEditActions();
  applyRects();
  m_oListView->setFocus();
}

void frmMain::goUpToArchive(int depth) {
  const std::optional<archive::PakEntry> left = m_nesting.leaveTo(depth);
  if (!left) return;
  if (m_nesting.nested()) {
    showArchiveLevel();
  } else {  // the loose archive, shown as activating it shows it
    dropNesting();
    m_panesFile.clear();
    registry().Forget();
    selectFile();
    activateFile();
  }
  // The cursor on the archive just left.
  for (int row = 0; row < m_oListView->count(); ++row)
    if (m_oListView->row(row).text == left->name && m_oListView->row(row).tag == left->offset) {
      m_oListView->setCurrentRow(row);
      break;
    }
  m_oListView->setFocus();
}

void frmMain::dropNesting() {
  m_nesting.clear();
  m_archivePathBar->hide();
  m_archiveUp->setEnabled(false);
}

bool frmMain::refuseNestedEdit() {
  if (!m_nesting.nested()) return false;
  m_messages->show("This archive is inside another archive: its members cannot be changed here. Save it as a file "
                   "(Save member) and open that file to change it.",
                   "Archive", core::MessageIcon::Warning);
  return true;
}

}  // namespace zen::explorer
