// Models in 3-D: a game mesh or a `.x` model, loose or an archive member,
// drawn in the preview area by the viewer's scene and renderer (ModelPreview)
// while its report stays in the report pane, and "Open in Gyrolume".
//
// A loose model shows as soon as it is selected, and stays when activated;
// a member shows where quick view shows members. Where OpenGL cannot draw,
// everything is as without the preview, and activating a model says in the
// status bar why there is no 3-D preview.

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "explorer/frm_main.h"
#include "explorer/member_split.h"
#include "explorer/memory_file.h"
#include "explorer/model_preview.h"
#include "explorer/preview_viewport.h"
#include "explorer/qt_member_list.h"
#include "explorer/qt_ports.h"
#include "explorer/viewer_launch.h"
#include "viewer/render_view.h"

namespace zen::explorer {

void frmMain::connectModelPreview() {
  m_openInViewer = new QAction("Open in &Gyrolume", this);
  m_openInViewer->setEnabled(false);
  connect(m_openInViewer, &QAction::triggered, this, &frmMain::openInViewerCommand);
  if (QMenu* file = menuBar()->findChild<QMenu*>("mnuFile")) file->insertAction(m_mnuSubFile.separator, m_openInViewer);
}

// Made with the first model, so that the window starts as it did without:
// an OpenGL widget makes its window draw through OpenGL.
ModelPreview* frmMain::ensureModelPreview() {
  if (m_modelPreview || m_modelPreviewTried) return m_modelPreview;
  m_modelPreviewTried = true;
  if (!modelPreviewAvailable(&m_noModelPreview)) return nullptr;
  m_modelPreview = new ModelPreview(m_oImg);
  connect(m_modelPreview, &ModelPreview::openInViewerRequested, this, &frmMain::openInViewerCommand);
  connect(m_modelPreview, &ModelPreview::loadFinished, this, [this](const QString& failure) {
    if (!failure.isEmpty()) m_panels[0]->setText("No 3-D preview of " + failure);
  });
  // The render area says when OpenGL refuses after all: no more previews.
  connect(m_modelPreview->view(), &viewer::RenderView::drawingFailed, this, [this](const QString& why) {
    m_noModelPreview = why;
    sayNoModelPreview(why);
    m_modelPreview->clear();
    m_modelPreview->deleteLater();
    m_modelPreview = nullptr;
  });
  return m_modelPreview;
}

// Panel 1 keeps naming the file's class: the reason follows it.
void frmMain::sayNoModelPreview(const QString& why) {
  const QString note = "3-D preview is not available: " + why;
  const QString text = m_panels[0]->text();
  if (text.endsWith(note)) return;
  m_panels[0]->setText(text.isEmpty() ? note : text + " \u2014 " + note);
}

bool frmMain::previewShowsModel(const std::string& path) const {
  return m_modelPreview && !path.empty() && m_modelPath == path && (!m_modelPreview->isHidden() || m_modelPreview->loading());
}

void frmMain::previewModel(const std::string& path, const std::string& name, const SharedFd& member, bool activated) {
  if (previewShowsModel(path)) return;
  rememberModel(path, name, member);
  if (!ensureModelPreview()) {
    if (activated) sayNoModelPreview(m_noModelPreview);
    return;
  }
  // Shown where pictures show; an open archive's member list makes way.
  if (!m_memberSplit->isOpen()) {
    m_oListView->hide();
    m_oImg->show();
  }
  m_modelPreview->load(fromLatin1(name), path, member.get() >= 0 ? std::make_shared<SharedFd>(member) : nullptr);
}

void frmMain::rememberModel(const std::string& path, const std::string& name, const SharedFd& member) {
  m_modelPath = path;
  m_modelName = name;
  m_modelMember = member;
  m_openInViewer->setEnabled(true);
}

void frmMain::forgetModel() {
  m_modelPath.clear();
  m_modelName.clear();
  m_modelMember = {};
  m_openInViewer->setEnabled(false);
  if (m_modelPreview) m_modelPreview->clear();
}

void frmMain::openInViewerCommand() {
  if (m_modelPath.empty()) return;
  const QString program =
      m_viewerProgram.isEmpty() ? QCoreApplication::applicationDirPath() + "/Gyrolume" : m_viewerProgram;
  std::string error;
  if (!startViewer(toPath(program), m_modelPath, m_modelMember.get(), &error))
    m_panels[0]->setText("Cannot start Gyrolume: " + QString::fromLocal8Bit(error.c_str()));
}

}  // namespace zen::explorer
