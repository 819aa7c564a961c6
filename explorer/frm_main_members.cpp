// The archive member under the member list's cursor, shown as a loose file
// of its kind is when selected: its class in the status bar and its decoded
// bytes dumped in the report pane, with the same page keys. The decoding
// runs off the window's thread (MemberPreview); what went wrong (a broken
// stream, a directory entry that lies) takes the place of the class. Quick
// view shows the member as activating the loose file would, the picture
// beside the member list (MemberSplit). A member too large to hold is dumped
// page by page as the pages are asked for (MemberPages), decoded off the
// window's thread (PagesInBackground), and not previewed.

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>

#include "archive/pak_file.h"
#include "core/vesk_files.h"
#include "dump/binary_dump.h"
#include "explorer/file_classification.h"
#include "explorer/frm_main.h"
#include "explorer/member_pages.h"
#include "explorer/member_pane.h"
#include "explorer/pages_in_background.h"
#include "explorer/member_preview.h"
#include "explorer/member_split.h"
#include "explorer/model_preview.h"
#include "explorer/model_preview_pane.h"
#include "explorer/preview_viewport.h"
#include "explorer/qt_member_list.h"
#include "explorer/qt_picture.h"
#include "explorer/qt_ports.h"
#include "explorer/sound_effect_wav_file.h"
#include "explorer/sound_playback.h"
#include "images/image_files.h"

namespace zen::explorer {

void frmMain::connectMemberPreview() {
  m_memberPreview = new MemberPreview({m_fileDialog, m_messages, m_reportPane.get()}, this);
  m_memberSplit = new MemberSplit(m_memberPane, m_oImg, m_fraMain);
  connect(m_oListView->selectionModel(), &QItemSelectionModel::currentChanged, this, &frmMain::memberSelected);
  connect(m_memberPreview, &MemberPreview::decoded, this, &frmMain::showDecodedMember);
  connect(m_memberPreview, &MemberPreview::checked, this, [this] {
    const std::string& problem = m_memberPreview->current().problem;
    if (!problem.empty()) m_panels[0]->setText(fromLatin1(problem));
  });

  // Quick view: in the File menu, on Space in the member list, and in the
  // list's context menu beside saving; the archive's editing commands follow
  // there too.
  m_quickViewMember = new QAction("&Quick view member", this);
  m_quickViewMember->setShortcut(QKeySequence(Qt::Key_Space));
  m_quickViewMember->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  m_oListView->addAction(m_quickViewMember);
  connect(m_quickViewMember, &QAction::triggered, this, &frmMain::previewMember);
  m_extractMembers = new QAction("&Extract members ...", this);
  connect(m_extractMembers, &QAction::triggered, this, &frmMain::extractMembersCommand);
  if (QMenu* file = menuBar()->findChild<QMenu*>("mnuFile")) {
    file->insertAction(m_mnuSubFile.separator, m_quickViewMember);
    file->insertAction(m_mnuSubFile.separator, m_sound->stopAction());
    file->insertAction(m_mnuSubFile.separator, m_modelPane->openInViewerAction());
  }
  m_export = new QAction("E&xport ...", this);
  connect(m_export, &QAction::triggered, this, &frmMain::exportCommand);
  if (QMenu* tools = menuBar()->findChild<QMenu*>("mnuTools")) {
    tools->insertAction(m_mnuSubTools.separator, m_extractMembers);
    tools->insertAction(m_mnuSubTools.separator, m_export);
  }
  createOpenAsCommands();
  auto* saveMember = new QAction("&Save member as ...", this);
  connect(saveMember, &QAction::triggered, this, &frmMain::saveSelectedMember);
  m_oListView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_oListView, &QWidget::customContextMenuRequested, this, [this, saveMember](const QPoint& at) {
    QMenu menu(m_oListView);
    menu.addAction(m_quickViewMember);
    if (m_archiveUp->isEnabled()) menu.addAction(m_archiveUp);
    saveMember->setEnabled(m_toolbarButtons[2]->isEnabled());
    menu.addAction(saveMember);
    menu.addAction(m_extractMembers);
    menu.addAction(m_export);
    menu.addAction(m_modelPane->openInViewerAction());
    menu.addSeparator();
    for (QAction* edit : {m_archiveActions.replace, m_archiveActions.add, m_archiveActions.remove,
                          m_archiveActions.rename, m_editExternally, m_archiveActions.save})
      menu.addAction(edit);
    menu.exec(m_oListView->viewport()->mapToGlobal(at));
  });
}

void frmMain::memberSelected() {
  m_quickViewAsked = false;
  m_modelPane->forget();  // until the new member is decoded, no model is selected
  forgetDumpMark();
  const QModelIndex current = m_oListView->currentIndex();
  if (!current.isValid() || m_panesFile.empty() || current.row() >= m_oListView->count()) {
    m_memberPreview->clear();
    return;
  }
  // A member with unsaved new content shows that content.
  const int arrival = m_oListView->table().rowAt(current.row());
  if (const archive::MemberContent* content = m_editing.content(static_cast<std::size_t>(arrival))) {
    m_memberPreview->selectContent(m_editing.name(static_cast<std::size_t>(arrival)), *content);
    if (m_memberSplit->isOpen()) m_memberPreview->setPreviewWanted(true);
    return;
  }
  const core::MemberRow& row = m_oListView->displayedRow(current.row());
  const auto packedSize = archive::parseSizeColumnText(row.subItems[0]);
  const auto originalSize = archive::parseSizeColumnText(row.subItems[1]);
  if (!packedSize || !originalSize) {
    m_memberPreview->clear();
    return;
  }
  m_memberPreview->select(m_panesFile, {row.text, row.tag, *packedSize, *originalSize});
  // While a member is previewed, the preview follows the cursor.
  if (m_memberSplit->isOpen()) m_memberPreview->setPreviewWanted(true);
}

void frmMain::previewMember() {
  if (!m_oListView->isVisible() || !m_oListView->currentIndex().isValid()) return;
  m_quickViewAsked = true;
  if (m_memberPreview->ready()) showMemberPreview();
  else m_memberPreview->setPreviewWanted(true);  // shown as soon as it is decoded
}

// What activating the loose file of the member's kind shows.
void frmMain::showMemberPreview() {
  const DecodedMember& member = m_memberPreview->current();
  const std::string path = member.file.procPath();
  if (path.empty()) return;
  if (member.pages) {
    m_panels[0]->setText(QString("The member is too large to preview (over %1 MiB)").arg(MemberPreview::kMaxHeld >> 20));
    return;
  }
  // An archive inside the archive lists its members when asked, never while
  // the preview follows the cursor.
  if (m_quickViewAsked && openNestedArchive()) return;
  const FileClass found = m_memberPreview->classify();
  if (upperExtension(member.entry.name) == "WAV") {
    m_sound->playWav(path, member.entry.name);
    return;
  }
  if (isSoundEffectFile(path)) {
    m_sound->playSoundEffect(path, member.entry.name);
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    QtPicture* picture = oPicture();
    picture->resize(0, 0);  // nothing of the member before stays on show
    auto openPreview = [&] {
      m_memberSplit->open();
      applyRects();
      picture->resize(0, 0);
      picture->show();
    };
    switch (found.selectionKind) {
      case kMeshOrNothing:
        m_oVScroll->hide();
        m_memberPreview->registry().Show(nullptr);  // a mesh's report
        if (m_modelPane->isSelectedMember(member.file)) {  // and the model in 3-D
          if (m_modelPane->ensurePreview()) openPreview();
          previewModel(path, member.entry.name, member.file, true);
        }
        break;
      case kTextFile:
        m_oVScroll->hide();
        showTextFile(path);
        break;
      case kStandardPicture:
        openPreview();
        m_memberPreview->pictures().Show(picture);
        break;
      case kResource: {
        core::CVeskFiles& files = m_memberPreview->registry();
        if (!files.HideListView()) break;  // an archive: opened above when it can be
        openPreview();
        if (files.Height() > 0) {
          picture->move(m_oImg->contentsRect().topLeft());
          picture->resize(files.Width(), files.Height());
        }
        picture->clear();
        files.Show(picture);
        break;
      }
      default: break;
    }
    picture->update();
    m_oImg->update();
    m_oImg->layoutScrollBars();
  } catch (const std::exception& e) {
    m_panels[0]->setText(QString::fromLocal8Bit(e.what()));
  }
  QApplication::restoreOverrideCursor();
}

void frmMain::showDecodedMember() {
  const DecodedMember& member = m_memberPreview->current();
  const FileClass found = m_memberPreview->classify();
  m_panels[1]->setText(fromLatin1(found.extension.empty() ? found.sound : found.extension));
  m_panels[0]->setText(fromLatin1(member.problem.empty() ? found.information : member.problem));
  m_oVScroll->show();
  dump::CBINFile& dump = binFile();
  const std::string path = member.file.procPath();
  bool dumped = false;
  try {
    if (member.pages) {
      // Read page by page as it is shown, decoded off this thread: a page not
      // decoded yet shows when it is.
      member.pages->setOnReady([window = QPointer<frmMain>(this), pages = member.pages.get()] {
        QMetaObject::invokeMethod(qApp, [window, pages] {
          if (window && window->m_memberPreview->current().pages.get() == pages) window->binFile().Show(nullptr);
        }, Qt::QueuedConnection);
      });
      dump.InitializeSource(member.pages);
      dumped = true;
    } else {
      dumped = !path.empty() && dump.Initialize(path, nullptr, m_oListView);
    }
    if (dumped) dump.Show(nullptr);
  } catch (const std::exception&) {
    dumped = false;
  }
  if (!dumped) m_tReport->clear();
  m_modelPane->forget();
  if (found.selectionKind == kMeshOrNothing && found.kind.previewsIn3d())
    m_modelPane->select(path, member.entry.name, member.file);
  if (m_memberPreview->previewWanted()) showMemberPreview();
}

}  // namespace zen::explorer
