// File > Open as and Tools > Scan for resources: the selected file, or the
// member decoded under the member list's cursor, read by the handler the user
// chooses whatever its header's magic and class say (the handler's other
// checks all stay), and searched for the resources it holds. A handler that
// refuses the bytes says why in the status bar and the window keeps what it
// showed: the registry's handlers are tried on a registry of their own first.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <array>
#include <fstream>
#include <string_view>

#include "core/vesk_files.h"
#include "dump/binary_dump.h"
#include "explorer/file_system_lists.h"
#include "explorer/frm_main.h"
#include "explorer/member_preview.h"
#include "explorer/member_split.h"
#include "explorer/model_preview_pane.h"
#include "explorer/open_as_kinds.h"
#include "explorer/picture_decoding/qt_picture_decoder.h"
#include "explorer/preview_viewport.h"
#include "explorer/qt_member_list.h"
#include "explorer/qt_picture.h"
#include "explorer/qt_ports.h"
#include "explorer/resource_handlers/resource_handlers.h"
#include "explorer/resource_scan_dialog.h"
#include "explorer/sound_effect_wav_file.h"
#include "explorer/sound_playback.h"
#include "images/image_files.h"

namespace zen::explorer {

// What Open as reads: a loose file shown in the panes, or bytes shown beside
// the member list by the member preview's handlers.
struct frmMain::OpenAsTarget {
  std::string path;
  std::string name;
  bool besideMembers = false;
  SharedFd file;  // holds a member's or a scanned resource's bytes
};

namespace {

QString latin(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

bool isMeshKind(OpenAsKind kind) { return kind == OpenAsKind::Mesh || kind == OpenAsKind::AnimatedMesh; }

// A `.x` model starts "xof ": the model reader's own first check.
bool startsAsXModel(const std::string& path) {
  std::array<char, 4> head{};
  std::ifstream(path, std::ios::binary).read(head.data(), head.size());
  return std::string_view(head.data(), head.size()) == "xof ";
}

}  // namespace

void frmMain::createOpenAsCommands() {
  m_openAsMenu = new QMenu("Open &as", this);
  m_openAsMenu->setObjectName("mnuOpenAs");
  m_openAsMenu->setAccessibleName("Open as");
  for (const OpenAsHandler& handler : kOpenAsHandlers) {
    QAction* action = m_openAsMenu->addAction(latin(handler.menuText));
    connect(action, &QAction::triggered, this, [this, kind = handler.kind] { openAsCommand(kind); });
  }
  m_scanForResources = new QAction("Scan for &resources ...", this);
  connect(m_scanForResources, &QAction::triggered, this, &frmMain::scanForResourcesCommand);
  if (QMenu* file = menuBar()->findChild<QMenu*>("mnuFile")) {
    file->insertMenu(m_mnuSubFile.separator, m_openAsMenu);
    connect(file, &QMenu::aboutToShow, this, &frmMain::updateOpenAsCommands);
  }
  if (QMenu* tools = menuBar()->findChild<QMenu*>("mnuTools")) {
    tools->insertAction(m_mnuSubTools.separator, m_scanForResources);
    connect(tools, &QMenu::aboutToShow, this, &frmMain::updateOpenAsCommands);
  }
  updateOpenAsCommands();
}

void frmMain::updateOpenAsCommands() {
  const bool selected = openAsTarget().has_value();
  m_openAsMenu->setEnabled(selected);
  m_scanForResources->setEnabled(selected);
}

// The member under the cursor once decoded whole; else the selected file.
std::optional<frmMain::OpenAsTarget> frmMain::openAsTarget() const {
  const DecodedMember& member = m_memberPreview->current();
  if (m_oListView->isVisible() && m_oListView->currentIndex().isValid() && m_memberPreview->ready() &&
      !member.pages && !member.file.procPath().empty())
    return OpenAsTarget{member.file.procPath(), member.entry.name, true, member.file};
  const std::string name = m_oFile->nativeFileName();
  if (name.empty()) return std::nullopt;
  return OpenAsTarget{fullPath(), name, false, {}};
}

void frmMain::openAsCommand(OpenAsKind kind) {
  if (const std::optional<OpenAsTarget> target = openAsTarget()) showAs(kind, *target);
  else m_panels[0]->setText("Select a file or a member to open as " + latin(openAsHandler(kind).shownAs));
}

void frmMain::showAs(OpenAsKind kind, const OpenAsTarget& target) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool shown = false;
  try {
    switch (kind) {
      case OpenAsKind::PakArchive:
      case OpenAsKind::PlanarBitmap:
      case OpenAsKind::Palette:
      case OpenAsKind::Mesh:
      case OpenAsKind::AnimatedMesh: shown = showResourceAs(kind, target); break;
      case OpenAsKind::Tga:
      case OpenAsKind::StandardPicture: shown = showPictureAs(kind, target); break;
      case OpenAsKind::SoundEffect:
        shown = isSoundEffectFile(target.path);
        if (shown) m_sound->playSoundEffect(target.path, target.name);
        else m_panels[0]->setText("The file has no sound effect header the decoder accepts");
        break;
      case OpenAsKind::XModel:
        if (!startsAsXModel(target.path)) {
          m_panels[0]->setText("The file does not start as a .x model does (\"xof \")");
          break;
        }
        previewModel(target.path, target.name, target.file, true);
        shown = m_modelPane->shows(target.path);  // else the pane has said why not
        break;
      case OpenAsKind::Text:
        m_oVScroll->hide();
        showTextFile(target.path);
        shown = true;
        break;
      case OpenAsKind::Binary: {
        dump::CBINFile& dump = binFile();
        shown = dump.Initialize(target.path, nullptr, m_oListView);
        if (shown) {
          m_oVScroll->show();
          dump.Show(nullptr);  // false for a short last page, which shows all the same
        } else {
          m_panels[0]->setText("The file cannot be read");
        }
        break;
      }
    }
  } catch (const std::exception& e) {
    m_panels[0]->setText(QString::fromLocal8Bit(e.what()));
    shown = false;
  }
  QApplication::restoreOverrideCursor();
  if (!shown) return;
  if (!target.besideMembers && target.file.get() >= 0) m_openAsHeld = target.file;
  m_panels[0]->setText("Shown as " + latin(openAsHandler(kind).shownAs));
}

// The registry's handlers. Only a handler that has taken the bytes on a
// registry of its own is given the window's picture and member list.
bool frmMain::showResourceAs(OpenAsKind kind, const OpenAsTarget& target) {
  const std::uint32_t classId = *openAsHandler(kind).classId;
  {
    core::CVeskFiles trial;
    registerResourceHandlers(trial, {m_fileDialog, m_messages, m_reportPane.get()});
    if (!trial.InitializeAs(target.path, classId, nullptr, nullptr)) {
      m_panels[0]->setText(fromLatin1(trial.Refusal()));
      return false;
    }
  }
  if (target.besideMembers && kind == OpenAsKind::PakArchive) {
    m_panels[0]->setText("An archive inside an archive is not opened: save it as a file and open that");
    return false;
  }
  if (!target.besideMembers && m_editing.active() && !leaveArchive()) return false;

  QtPicture* picture = oPicture();
  if (target.besideMembers) m_memberPreview->classify();  // makes the member preview's handlers
  else clearFilePanes();
  core::CVeskFiles& files = target.besideMembers ? m_memberPreview->registry() : registry();
  if (!files.InitializeAs(target.path, classId, picture, m_oListView)) {
    m_panels[0]->setText(fromLatin1(files.Refusal()));
    return false;
  }
  if (!target.besideMembers) {
    m_panesFile = target.path;
    m_selectionKind = isMeshKind(kind) ? kMeshOrNothing : kResource;
    setSaveEnabled(files.IsAble2Save());
    setArcexEnabled(false);  // the extraction script wants an archive by its header
  }
  m_oVScroll->hide();
  if (isMeshKind(kind)) {
    files.Show(nullptr);  // the mesh's report
    return true;
  }
  if (target.besideMembers) {
    m_memberSplit->open();
    applyRects();
  } else {
    m_oListView->setVisible(!files.HideListView());
    m_oImg->setVisible(files.HideListView());
  }
  picture->setVisible(files.HideListView());
  picture->resize(0, 0);
  if (files.Height() > 0) {
    picture->move(m_oImg->contentsRect().topLeft());
    picture->resize(files.Width(), files.Height());
  }
  picture->clear();
  files.Show(picture);
  picture->update();
  m_oImg->update();
  m_oImg->layoutScrollBars();
  return true;
}

// The standard picture handler, for TGA pictures or for the others.
bool frmMain::showPictureAs(OpenAsKind kind, const OpenAsTarget& target) {
  const bool wantTga = kind == OpenAsKind::Tga;
  imageFiles();  // makes the picture decoder
  images::CImageFiles trial({m_fileDialog, m_messages, m_reportPane.get()}, m_decoder.get());
  if (!trial.Initialize(target.path) || (trial.Kind() == images::PictureKind::Tga) != wantTga) {
    m_panels[0]->setText(wantTga ? "The TGA reader does not accept the file's header"
                                 : "The file is no BMP, GIF, JPEG or PNG picture");
    return false;
  }
  if (!target.besideMembers && m_editing.active() && !leaveArchive()) return false;
  if (target.besideMembers) m_memberPreview->classify();
  images::CImageFiles& pictures = target.besideMembers ? m_memberPreview->pictures() : imageFiles();
  pictures.Initialize(target.path);
  QtPicture* picture = oPicture();
  if (target.besideMembers) {
    m_memberSplit->open();
    applyRects();
  } else {
    clearFilePanes();
    m_panesFile = target.path;
    m_selectionKind = kStandardPicture;
    setSaveEnabled(pictures.IsAble2Save());
    m_oListView->hide();
    m_oImg->show();
  }
  m_oVScroll->hide();
  picture->show();
  picture->resize(0, 0);
  const bool drawn = pictures.Show(picture);
  picture->update();
  m_oImg->update();
  m_oImg->layoutScrollBars();
  if (!drawn) m_panels[0]->setText("The picture cannot be drawn");
  return drawn;
}

void frmMain::scanForResourcesCommand() {
  const std::optional<OpenAsTarget> target = openAsTarget();
  if (!target) {
    m_panels[0]->setText("Select a file or a member to scan for resources");
    return;
  }
  if (!m_scanDialog) {
    m_scanDialog = new ResourceScanDialog({m_fileDialog, m_messages, m_reportPane.get()}, this);
    connect(m_scanDialog, &ResourceScanDialog::showRequested, this,
            [this](const SharedFd& file, const QString& name, OpenAsKind kind) {
              // Beside the member list while an archive is open, so that its list stays.
              showAs(kind, OpenAsTarget{file.procPath(), name.toLatin1().toStdString(), m_oListView->isVisible(), file});
            });
  }
  m_scanDialog->scan(target->path, target->name);
  m_scanDialog->show();
  m_scanDialog->raise();
}

}  // namespace zen::explorer
