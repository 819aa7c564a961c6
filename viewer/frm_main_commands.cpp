// frmMain's commands: loading a model into the scene, drawing, the render
// modes, the toolbar, Open, Save As and About.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

#include "models/exchange/standard_export.h"
#include "viewer/animation_controls.h"
#include "viewer/frm_main.h"
#include "viewer/load_priority.h"
#include "viewer/qt_window_ports.h"
#include "viewer/render_view.h"

namespace zen::viewer {

void frmMain::SetUI(bool bEnable) {
  for (int i : {3, 5, 6, 7, 9, 10, 12, 13}) toolbarButton(i)->setEnabled(bEnable);
  m_mnuSubFile.saveAs->setEnabled(bEnable);
  for (QAction* a : m_mnuSubRender.byMode()) a->setEnabled(bEnable);
}

void frmMain::InitScene(const QString& sMesh) { InitScene(toPath(sMesh)); }

void frmMain::InitScene(const std::string& sMesh) {
  if (m_loading) return;  // one load at a time
  m_loading = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_progress->beginLoad();
  try {
    // The worker builds the model and hands it back through the window's
    // event queue; it touches nothing else of the window.
    m_loadThread = std::thread([this, sMesh] {
      lowerLoadPriority();
      BuiltModel built;
      try {
        built = Scene::buildModel(sMesh, *m_meshLoader);
      } catch (const std::bad_alloc&) {
        built = {};
        built.report.failure = "the model needs more memory than there is";
      } catch (const std::exception& e) {
        built = {};
        built.report.failure = e.what();
      }
      auto result = std::make_shared<BuiltModel>(std::move(built));
      QMetaObject::invokeMethod(this, [this, sMesh, result] { finishLoad(sMesh, std::move(*result)); }, Qt::QueuedConnection);
    });
  } catch (const std::system_error& e) {  // no thread to load on
    BuiltModel none;
    none.report.failure = e.what();
    finishLoad(sMesh, std::move(none));
  }
}

void frmMain::finishLoad(const std::string& sMesh, BuiltModel built) {
  if (m_loadThread.joinable()) m_loadThread.join();  // its last step was to send this
  QApplication::restoreOverrideCursor();
  m_oPB->setValue(0);
  m_loading = false;
  const SceneLoad load = m_scene.install(std::move(built));
  const QString name = qtports::displayPath(std::filesystem::path(sMesh).filename().native());
  // The information pane and the render area keep showing one model: the
  // one before, unless this one is shown.
  if (!load.failure.empty()) {
    showFailure("Cannot load " + name + ": " + fromLatin1(load.failure));
  } else if (!load.shown) {
    showFailure(name + " has no size to show (all its vertices are one point, or it has none)");
  } else {
    if (load.hasInfo) m_lblInfo->setPlainText(fromLatin1(load.info).replace("\r\n", "\n"));
    m_animation->modelChanged();
    RenderDX();
    SetUI(true);
    showFailure(load.warning.empty() ? QString() : name + ": " + fromLatin1(load.warning));
  }
  emit loadFinished();
  // The list's file, when another was chosen while this one loaded.
  if (std::exchange(m_chosenWhileLoading, false) && !m_loading) {
    const std::string chosen = selectedPath();
    if (!chosen.empty() && chosen != sMesh) InitScene(chosen);
  }
}

// Asks a running load to stop (a model read in the helper process stops at
// once; a game mesh is read to its end) and waits for its thread.
void frmMain::stopLoad() {
  if (!m_loadThread.joinable()) return;
  m_progress->requestStop();
  m_loadThread.join();
}

void frmMain::RenderDX() {
  if (m_scene.hasViewport()) m_picImgMain->update();
}

// The mode shows at once, and the Render menu checks it.
void frmMain::setRenderMode(int mode) {
  m_scene.SetQuality(qualityOfMode(mode));
  showRenderMode();
  RenderDX();
}

void frmMain::showRenderMode() {
  const auto modes = m_mnuSubRender.byMode();
  for (int mode = 0; mode < 3; ++mode) modes[mode]->setChecked(qualityOfMode(mode) == m_scene.quality());
}

void frmMain::toolbarClick(int index) {
  switch (index) {
    case 2: openCommand(); break;
    case 3: saveAsCommand(); break;
    case 9: m_scene.zoomIn(); break;
    case 10: m_scene.zoomOut(); break;
    case 12: m_scene.clickRotate(toolbarButton(12)->isChecked()); break;
    case 13: m_scene.clickTranslate(toolbarButton(13)->isChecked()); break;
  }
  // Exactly one of Rotate and Translate stays pressed.
  toolbarButton(12)->setChecked(m_scene.rotatePressed());
  toolbarButton(13)->setChecked(m_scene.translatePressed());
  RenderDX();
}

void frmMain::openCommand() {
  core::FileDialogSettings& s = m_fileDialog->settings;
  s.title = "Choose A Mesh File";
  s.filter = kOpenFilter;
  s.filterIndex = 1;
  s.folder = toPath(m_options.programFolder);
  s.fileName.clear();
  s.defaultExtension.clear();
  s.flags = core::dialog_flag::kFileMustExist | core::dialog_flag::kPathMustExist | core::dialog_flag::kHideReadOnly;
  if (!m_fileDialog->showOpen()) return;
  InitScene(s.fileName);
}

void frmMain::saveAsCommand() {
  if (!m_scene.visual()) return;
  core::FileDialogSettings& s = m_fileDialog->settings;
  s.title = "Save As ...";
  s.filter = kSaveFilter;
  s.filterIndex = 1;
  s.folder = toPath(m_options.programFolder);
  s.fileName.clear();
  s.defaultExtension.clear();  // no extension is added
  // The window asks before replacing, so that it can keep the old file.
  s.flags = core::dialog_flag::kPathMustExist | core::dialog_flag::kHideReadOnly;
  if (!m_fileDialog->showSave() || s.fileName.empty()) return;
  const std::string path = s.fileName;
  // The name's own extension chooses over the filter left chosen.
  const SaveChoice choice = chooseSaveFormat(path, s.filterIndex);
  if (!choice.refusal.empty()) {
    m_messages->show("Cannot save " + path + ":\r\n" + choice.refusal, "Save As ...", core::MessageIcon::Critical);
    return;
  }
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec)) &&
      !m_messages->askYesNo(core::overwriteQuestion(path), "Save As ..."))
    return;
  // The model shown now: a load may have replaced the one shown when the
  // command began while the dialogs were open.
  const models::MeshBuilder* model = m_scene.visual();
  std::string error;
  // Written beside the destination and renamed into place: a failed save
  // leaves the old file whole.
  bool saved;
  if (choice.format == SaveFormat::GltfBinary || choice.format == SaveFormat::WavefrontObj) {
    const models::StandardFiles files = models::exportStandardModel(
        *model, path, choice.format == SaveFormat::GltfBinary ? models::StandardFormat::GltfBinary : models::StandardFormat::WavefrontObj);
    // An OBJ's material library replaces a file of its name only when the user agrees too.
    for (const auto& [file, bytes] : files.files)
      if (file != std::filesystem::path(path) && std::filesystem::exists(std::filesystem::symlink_status(file, ec)) &&
          !m_messages->askYesNo(core::overwriteQuestion(file.string()), "Save As ..."))
        return;
    saved = models::writeStandardFiles(files, &error);
  } else {
    const models::XFormat format = choice.format == SaveFormat::XBinary       ? models::XFormat::Binary
                                   : choice.format == SaveFormat::XCompressed ? models::XFormat::Compressed
                                                                              : models::XFormat::Text;
    saved = model->Save(path, format, models::save_what::kAll, &error);
  }
  if (!saved)
    m_messages->show("Cannot save " + path + ":\r\n" + error, "Save As ...", core::MessageIcon::Critical);
}

void frmMain::aboutCommand() {
  m_aboutBox->show("Gyrolume", versionLine(kGyrolumeVersion));
  if (m_scene.loaded()) RenderDX();
}

}  // namespace zen::viewer
