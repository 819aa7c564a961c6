// The explorer's commands: Save As, Show, the tool windows, the member
// list's sorting and saving, the report pane's page keys and the status
// bar's credit.

#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "core/vesk_files.h"
#include "explorer/file_system_lists.h"
#include "explorer/frm_main.h"
#include "explorer/frm_opt.h"
#include "explorer/frm_script.h"
#include "explorer/qt_member_list.h"
#include "explorer/qt_ports.h"
#include "explorer/script_runner.h"
#include "images/image_files.h"

namespace zen::explorer {

// Save As goes to the handler the selection kind names; a plain text file has none.
void frmMain::saveAs() {
  switch (m_selectionKind) {
    case kMeshOrNothing:
    case kResource: registry().SaveAs(); break;
    case kStandardPicture: imageFiles().SaveAs(); break;
    default: return;
  }
  afterSave();
}

// A file saved into the folder on show appears in the file list at once. A
// save over the selected file changes what that file is: the registry
// forgets what it read, the panes forget what they showed of the old file,
// and the file is selected afresh.
void frmMain::afterSave() {
  std::error_code error;
  const bool overSelection =
      m_fileDialog && std::filesystem::equivalent(m_fileDialog->settings.fileName, fullPath(), error);
  m_oFile->refresh();
  if (!overSelection) return;
  registry().Forget();
  m_panesFile.clear();
  selectFile();
}

// Show presents the selected file, or, while the member list has the focus,
// its current member (frm_main_members.cpp).
void frmMain::showCommand() {
  if (m_oListView->hasFocus() && m_oListView->currentIndex().isValid()) previewMember();
  else activateFile();
}

// The extraction script window, shown modally; the script it writes runs in
// the background, and its end (how many members went where, and any
// trouble) is told in a message box.
void frmMain::arcexCommand() { makeScriptWindow()->exec(); }

std::unique_ptr<frmScript> frmMain::makeScriptWindow() {
  frmScript::Inputs in;
  in.memberMode = m_mnuSubFile.saveAs->isEnabled() && m_oListView->isVisible();
  in.members = m_oListView;
  in.archivePath = fullPath();
  in.programFolder = m_options.programFolder;
  in.settings = &m_settings;
  in.fileDialog = m_fileDialog;
  in.messages = m_messages;
  in.startScript = [this](const QString& path, int membersInPlace) { scriptRunner().start(path, membersInPlace); };
  return std::make_unique<frmScript>(std::move(in), this);
}

ScriptRunner& frmMain::scriptRunner() {
  if (!m_scriptRunner) {
    m_scriptRunner = new ScriptRunner(this);
    connect(m_scriptRunner, &ScriptRunner::finished, this, [this](const QString& report, bool failed) {
      m_messages->show(toLatin1(report), "Arcex Script", failed ? core::MessageIcon::Critical : core::MessageIcon::Information);
    });
  }
  return *m_scriptRunner;
}

void frmMain::optionsCommand() {
  frmOpt options(m_settings, *m_store, *m_fileDialog, *m_messages, this);
  options.exec();
}

// Header arrows: the column sorted last shows "ASC" or "DESC" (Qt's sort
// indicator); the list starts sorted by "File Name" with no arrow, so the
// first click there sorts it descending. The header has already flipped its
// own indicator when it reports the click, so the arrow shown before the
// click is read from the list's sort state.
void frmMain::sortMembers(int column) {
  QHeaderView* header = m_oListView->header();
  const core::SortState shown = m_oListView->sortState();
  const bool showsDesc = header->isSortIndicatorShown() && shown.column == column - 1 &&
                         shown.order == core::SortOrder::Descending;
  core::SortOrder order = core::SortOrder::Ascending;
  if (column != m_lastSortedColumn) {
    m_lastSortedColumn = column;
  } else if (!showsDesc) {
    order = core::SortOrder::Descending;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  header->setSortIndicator(column - 1, order == core::SortOrder::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  header->setSortIndicatorShown(true);
  m_oListView->setSortState({column - 1, order});
  QApplication::restoreOverrideCursor();
}

// A double-click or Enter on a member saves it, while "Save as ..." is
// enabled; the archive's handler saves it unless an unsaved edit changed it.
void frmMain::saveSelectedMember() {
  if (!m_toolbarButtons[2]->isEnabled()) return;
  if (saveChangedMember()) return;
  registry().SaveAs();
  afterSave();
}

// Home, Page Up, Page Down and End step through the dump's pages while the
// page bar shows. A key that turned the page is the pane's no more: the new
// page shows from its first line. One that did not (Page Down on the last
// page) scrolls the pane as it would.
bool frmMain::reportKeyDown(int key) {
  if (m_oVScroll->isHidden()) return false;
  QScrollBar& bar = *m_oVScroll;
  const int before = bar.value();
  switch (key) {
    case Qt::Key_Home: bar.setValue(bar.minimum()); break;
    case Qt::Key_PageUp: bar.setValue(bar.value() - 1); break;
    case Qt::Key_PageDown: bar.setValue(bar.value() + 1); break;
    case Qt::Key_End: bar.setValue(bar.maximum()); break;
    default: return false;
  }
  return bar.value() != before;
}

void frmMain::showCredit() {
  m_messages->show("Zenthar Ripper, by the Tessary team.\r\nThanks to every modder who mapped the game's files.",
                   "Zenthar Ripper", core::MessageIcon::Information);
}

}  // namespace zen::explorer
