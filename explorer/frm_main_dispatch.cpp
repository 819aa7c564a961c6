// File selection and activation: what a file chosen in the file list is,
// which handler presents it, and which commands apply to it.

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <array>
#include <fstream>
#include <new>
#include <stdexcept>

#include "archive/path_helpers.h"
#include "core/vesk_files.h"
#include "dump/binary_dump.h"
#include "dump/read_all.h"
#include "explorer/file_classification.h"
#include "explorer/file_system_lists.h"
#include "explorer/frm_main.h"
#include "explorer/member_pane.h"
#include "explorer/member_preview.h"
#include "explorer/member_split.h"
#include "explorer/model_preview.h"
#include "explorer/model_preview_pane.h"
#include "explorer/picture_decoding/qt_picture_decoder.h"
#include "explorer/preview_viewport.h"
#include "explorer/qt_member_list.h"
#include "explorer/qt_ports.h"
#include "explorer/resource_handlers/resource_handlers.h"
#include "explorer/sound_effect_wav_file.h"
#include "explorer/sound_playback.h"
#include "images/image_files.h"

namespace zen::explorer {

namespace {

// The largest text file read whole into the report pane; a longer one is
// shown as its first part, as a text the pane cannot take is.
constexpr std::uintmax_t kMaxTextFile = 64u << 20;
constexpr std::size_t kTextCut = 32000;

// The hourglass while long work runs; pending paint events run first so the
// window is drawn with it.
class BusyCursor {
 public:
  BusyCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

// ---- the handler objects, made when first needed

core::CVeskFiles& frmMain::registry() {
  if (!m_registry) {
    m_registry = std::make_unique<core::CVeskFiles>();
    registerResourceHandlers(*m_registry, {m_fileDialog, m_messages, m_reportPane.get()});
  }
  return *m_registry;
}

images::CImageFiles& frmMain::imageFiles() {
  if (!m_imageFiles) {
    m_decoder = std::make_unique<QtPictureDecoder>();
    m_imageFiles = std::make_unique<images::CImageFiles>(core::HandlerServices{m_fileDialog, m_messages, m_reportPane.get()},
                                                         m_decoder.get());
  }
  return *m_imageFiles;
}

dump::CBINFile& frmMain::binFile() {
  if (!m_binFile) m_binFile = std::make_unique<dump::CBINFile>(*m_reportPane, *m_pageBar);
  return *m_binFile;
}

// The file list's folder, a separator and the file's name, with doubled
// separators made single (a file in the root folder gets one). Names are
// the file system's bytes all the way: a Latin-1 name opens as it is.
std::string frmMain::fullPath() const {
  std::string path = m_oFile->nativeFolder() + "/" + m_oFile->nativeFileName();
  for (std::size_t at; (at = path.find("//")) != std::string::npos;) path.erase(at, 1);
  return path;
}

void frmMain::setSaveEnabled(bool on) {
  m_mnuSubFile.saveAs->setEnabled(on);
  m_toolbarButtons[2]->setEnabled(on);
}

void frmMain::setShowEnabled(bool on) {
  m_mnuSubFile.show->setEnabled(on);
  m_toolbarButtons[3]->setEnabled(on);
}

void frmMain::setArcexEnabled(bool on) {
  m_mnuSubTools.arcex->setEnabled(on);
  m_toolbarButtons[1]->setEnabled(on);
}

// ---- selection

void frmMain::selectFile() {
  const std::string name = m_oFile->nativeFileName();
  if (name.empty()) return;
  if (fullPath() != m_panesFile && m_editing.active() && !leaveArchive()) {
    // The archive with its changes stays selected and shown.
    m_oFile->setCurrentNativeFile(std::filesystem::path(m_editing.path()).filename().native());
    return;
  }
  m_memberPreview->clear();  // the panes show the file now, not a member
  forgetDumpMark();
  // The preview and the member list show only the file that is selected.
  const bool panesShowIt = fullPath() == m_panesFile;
  if (!panesShowIt) {
    clearFilePanes();
    m_panesFile.clear();
  }
  m_selectionKind = kMeshOrNothing;
  m_oVScroll->show();
  m_panels[0]->clear();
  m_panels[1]->clear();
  m_fileNamePanel->setText(displayPath(name));
  m_fileNamePanel->setToolTip(m_fileNamePanel->text());
  setSaveEnabled(false);
  setShowEnabled(false);
  setArcexEnabled(false);

  const std::string path = fullPath();
  const FileClass found = classifyFile(path, name, registry(), imageFiles(), oPicture(), m_oListView);
  m_selectionKind = found.selectionKind;
  if (m_selectionKind == kMeshOrNothing) setSaveEnabled(found.savable);
  if (m_selectionKind == kTextFile) m_oVScroll->hide();
  m_panels[1]->setText(fromLatin1(found.extension.empty() ? found.sound : found.extension));
  m_panels[0]->setText(fromLatin1(found.information));
  setShowEnabled(found.showable);
  // The report pane shows the dump, or nothing until a text file is
  // activated: never the text or the dump of another file.
  bool dumped = false;
  if (m_selectionKind != kTextFile) {
    try {
      dump::CBINFile& dump = binFile();
      if (dump.Initialize(path, nullptr, m_oListView)) {
        dump.Show(nullptr);  // false for a short last page, which shows all the same
        dumped = true;
      }
    } catch (const std::exception&) {
    }
  }
  if (!dumped && !(m_selectionKind == kTextFile && panesShowIt)) m_tReport->clear();
  // A model shows in 3-D at once.
  if (m_selectionKind == kMeshOrNothing && found.kind.previewsIn3d())
    previewModel(path, name, {}, false);
  else
    m_modelPane->forget();
}

void frmMain::clearFilePanes() {
  m_memberPreview->clear();
  if (!m_modelPane->isSelected(fullPath())) m_modelPane->forget();  // the model selected stays when activated
  if (m_memberSplit->isOpen()) {
    m_memberSplit->close();
    applyRects();
  }
  oPicture()->resize(0, 0);
  m_oImg->layoutScrollBars();
  m_oListView->clear();
  dropNesting();
  m_editing.end();  // the archive's changes went with leaveArchive()
  updateEditActions();
}

// A loose model shows as soon as it is selected, and stays when activated;
// a member shows where quick view shows members. Where OpenGL cannot draw,
// everything is as without the preview.
//
// The first preview sets OpenGL up, which holds the window for a moment: on
// a click it is made once the double-click time has passed, off the click's
// path, so that a double-click on the first model is one as on any other.
void frmMain::previewModel(const std::string& path, const std::string& name, const SharedFd& member, bool activated) {
  if (m_modelPane->shows(path)) return;
  m_modelPane->select(path, name, member);
  if (!activated && !m_modelPane->previewAsked()) {
    QTimer::singleShot(QApplication::doubleClickInterval(), this, [this, path] {
      if (m_modelPane->isSelected(path) && !m_modelPane->previewAsked()) showSelectedModel(false);
    });
    return;
  }
  showSelectedModel(activated);
}

void frmMain::showSelectedModel(bool activated) {
  if (!m_modelPane->ensurePreview()) {
    if (activated) m_modelPane->sayUnavailable();
    return;
  }
  // Shown where pictures show; an open archive's member list makes way.
  if (!m_memberSplit->isOpen()) {
    m_memberPane->hide();
    m_oImg->show();
  }
  m_modelPane->showSelected();
}

// ---- activation

void frmMain::fileKeyPress(int code) {
  if (code == 13) activateFile();  // every other key is the list's own
}

void frmMain::activateFile() {
  const std::string name = m_oFile->nativeFileName();
  if (name.empty()) return;
  if (m_nesting.nested()) {  // the loose archive again, not the one inside it
    m_panesFile.clear();
    selectFile();
  }
  const std::string path = fullPath();
  if (upperExtension(name) == "WAV") {
    m_sound->playWav(path, path);
    return;
  }
  if (isSoundEffectFile(path)) {
    m_sound->playSoundEffect(path, path);
    return;
  }

  BusyCursor busy;
  m_panesFile = path;
  try {
    m_oVScroll->setVisible(m_selectionKind != kMeshOrNothing && m_selectionKind != kTextFile);
    switch (m_selectionKind) {
      case kMeshOrNothing:
        m_oVScroll->hide();
        clearFilePanes();  // a mesh, or nothing known: no picture, no members
        registry().Show(nullptr);  // a mesh writes its report; with no handler nothing happens
        if (m_modelPane->isSelected(path)) previewModel(path, name, {}, true);  // and shows in 3-D
        break;
      case kTextFile:
        clearFilePanes();
        showTextFile(path);
        break;
      case kStandardPicture: {
        images::CImageFiles& pictures = imageFiles();
        setSaveEnabled(pictures.IsAble2Save());
        m_memberPane->hide();
        m_oImg->show();
        oPicture()->show();
        // A picture that cannot be drawn leaves the preview empty, not
        // showing the one before.
        oPicture()->resize(0, 0);
        pictures.Show(oPicture());
        m_oImg->update();
        m_oImg->layoutScrollBars();
        break;
      }
      case kResource: {
        core::CVeskFiles& files = registry();
        m_memberPane->setVisible(!files.HideListView());
        m_oImg->setVisible(files.HideListView());
        oPicture()->setVisible(files.HideListView());
        setSaveEnabled(files.IsAble2Save());
        setArcexEnabled(files.Extension() == "pak");
        QtPicture* picture = oPicture();
        if (files.Height() > 0) {
          picture->move(m_oImg->contentsRect().topLeft());
          picture->resize(files.Width(), files.Height());
        }
        picture->update();
        picture->clear();
        files.Show(picture);
        if (files.Extension() == "pak" && m_oListView->isVisible()) beginArchiveEdit(path);
        picture->update();
        m_oImg->update();
        m_oImg->layoutScrollBars();
        break;
      }
      default:
        break;
    }
  } catch (const std::exception& e) {
    m_panels[0]->setText(QString::fromLocal8Bit(e.what()));  // the activation stops here
  }
}

// Shows a text file whole. A file too long to read, or a text the pane
// cannot take, is shown as its first 32000 characters and "...".
void frmMain::showTextFile(const std::string& path) {
  m_tReport->clear();
  m_panels[1]->clear();
  m_panels[0]->setText("ASCII Formated File");
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size > kMaxTextFile) {
    std::ifstream in(path, std::ios::binary);
    std::string head(kTextCut, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    m_reportPane->setText(head + "\r\n...");
    return;
  }
  std::string name = path;
  std::string text;
  try {
    text = dump::readAll(name);
    m_reportPane->setText(text);
  } catch (const std::exception&) {  // out of memory, most likely
    m_reportPane->setText(text.substr(0, kTextCut) + "\r\n...");
  }
}

}  // namespace zen::explorer
