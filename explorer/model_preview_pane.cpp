/*
 * Holds the selected model's path, name and in-memory file, and creates the ModelPreview lazily in
 * ensurePreview, asking OpenGL only once: after a refusal m_tried keeps it null and m_unavailable
 * holds the reason. showSelected hands the selection to the preview, with the member's SharedFd as
 * keepAlive so the memory file outlives the load. openInViewer passes the path and descriptor to
 * startViewer. If the render area later reports a drawing failure, the preview is deleted and
 * never made again.
 */
#include "explorer/model_preview_pane.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

#include "explorer/model_preview.h"
#include "explorer/qt_ports.h"
#include "explorer/viewer_launch.h"
#include "viewer/render_view.h"

namespace zen::explorer {

ModelPreviewPane::ModelPreviewPane(QWidget* window, QWidget* viewport, QLabel* statusPanel)
    : QObject(window), m_viewport(viewport), m_panel(statusPanel) {
  m_openInViewer = new QAction("Open in &Gyrolume", window);
  m_openInViewer->setEnabled(false);
  connect(m_openInViewer, &QAction::triggered, this, &ModelPreviewPane::openInViewer);
}

ModelPreview* ModelPreviewPane::ensurePreview() {
  // Either a preview exists or OpenGL was already tried; neither case makes a second attempt.
  if (m_preview || m_tried) return m_preview;
  m_tried = true;
  if (!modelPreviewAvailable(&m_unavailable)) return nullptr;
  m_preview = new ModelPreview(m_viewport);
  connect(m_preview, &ModelPreview::openInViewerRequested, this, &ModelPreviewPane::openInViewer);
  connect(m_preview, &ModelPreview::loadFinished, this, [this](const QString& failure) {
    if (!failure.isEmpty()) m_panel->setText("No 3-D preview of " + failure);
  });
  // The render area says when OpenGL refuses after all: no more previews.
  connect(m_preview->view(), &viewer::RenderView::drawingFailed, this, [this](const QString& why) {
    m_unavailable = why;
    say(why);
    m_preview->clear();
    // deleteLater rather than delete, because the signal comes from the preview's own child view
    // while it is still running.
    m_preview->deleteLater();
    m_preview = nullptr;
  });
  return m_preview;
}

void ModelPreviewPane::sayUnavailable() { say(m_unavailable); }

// The panel keeps naming the file's class: the reason follows it.
void ModelPreviewPane::say(const QString& why) {
  const QString note = "3-D preview is not available: " + why;
  const QString text = m_panel->text();
  // Asking twice adds nothing once the note already ends the text.
  if (text.endsWith(note)) return;
  m_panel->setText(text.isEmpty() ? note : text + " \u2014 " + note);
}

void ModelPreviewPane::select(const std::string& path, const std::string& name, const SharedFd& member) {
  m_path = path;
  m_name = name;
  m_member = member;
  m_openInViewer->setEnabled(true);
}

void ModelPreviewPane::forget() {
  m_path.clear();
  m_name.clear();
  m_member = {};
  m_openInViewer->setEnabled(false);
  if (m_preview) m_preview->clear();
}

bool ModelPreviewPane::shows(const std::string& path) const {
  return m_preview && isSelected(path) && (!m_preview->isHidden() || m_preview->loading());
}

void ModelPreviewPane::showSelected() {
  if (!m_preview || m_path.empty()) return;
  // A copy of the SharedFd keeps the descriptor open until the preview drops the keepAlive; a
  // loose file passes none.
  m_preview->load(fromLatin1(m_name), m_path, m_member.get() >= 0 ? std::make_shared<SharedFd>(m_member) : nullptr);
}

void ModelPreviewPane::openInViewer() {
  if (m_path.empty()) return;
  // Without a set program, Gyrolume is looked for beside this executable.
  const QString program =
      m_viewerProgram.isEmpty() ? QCoreApplication::applicationDirPath() + "/Gyrolume" : m_viewerProgram;
  std::string error;
  if (!startViewer(toPath(program), m_path, m_member.get(), &error))
    m_panel->setText("Cannot start Gyrolume: " + QString::fromLocal8Bit(error.c_str()));
}

}  // namespace zen::explorer
