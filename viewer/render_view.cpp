#include "viewer/render_view.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

#include "viewer/gl_renderer.h"

namespace zen::viewer {
namespace {

unsigned buttonsOf(Qt::MouseButtons b) {
  unsigned out = 0;
  if (b & Qt::LeftButton) out |= mouse_button::kLeft;
  if (b & Qt::RightButton) out |= mouse_button::kRight;
  if (b & Qt::MiddleButton) out |= mouse_button::kMiddle;
  return out;
}

}  // namespace

RenderView::RenderView(Scene& scene, QWidget* parent) : QOpenGLWidget(parent), m_scene(scene) {
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  setFormat(format);
  setMouseTracking(false);  // moves matter only while a button is held
}

// The context outlives this part of the object (the base class destroys it),
// so its notification must not reach a RenderView that is half gone.
RenderView::~RenderView() {
  if (context()) disconnect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &RenderView::releaseGpu);
  releaseGpu();
}

void RenderView::releaseGpu() {
  if (!m_renderer) return;
  // GPU objects go while their context is current.
  makeCurrent();
  m_renderer.reset();
  doneCurrent();
}

void RenderView::initializeGL() {
  // The context may be made again (the widget moved to another window):
  // the old GPU objects go with the old context.
  connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &RenderView::releaseGpu, Qt::UniqueConnection);
  auto renderer = std::make_unique<SceneRenderer>();
  std::string error;
  if (renderer->initialize(&error))
    m_renderer = std::move(renderer);
  else
    emit drawingFailed(QString::fromStdString(error));
}

void RenderView::paintGL() {
  if (m_renderer) {
    m_renderer->render(m_scene, devicePixelRatioF());  // the framebuffer is in device pixels
    if (m_renderer->uploadedRevision() != m_notedRevision) {
      m_notedRevision = m_renderer->uploadedRevision();
      QStringList notes;
      for (const std::string& n : m_renderer->textureNotes()) notes << QString::fromStdString(n);
      if (!notes.isEmpty()) emit texturesNotDrawn(notes.join("; "));
    }
  } else {  // nothing can be drawn: a black area
    auto* f = context()->functions();
    f->glClearColor(0, 0, 0, 1);
    f->glClear(GL_COLOR_BUFFER_BIT);
  }
}

void RenderView::mousePressEvent(QMouseEvent* event) {
  m_scene.mouseDown(static_cast<float>(event->position().x()), static_cast<float>(event->position().y()));
}

void RenderView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  if (m_scene.mouseMove(buttonsOf(event->buttons()), static_cast<float>(p.x()), static_cast<float>(p.y()))) emit viewChanged();
}

void RenderView::mouseReleaseEvent(QMouseEvent*) {
  m_scene.mouseUp();  // any button going up ends the drag
}

}  // namespace zen::viewer
