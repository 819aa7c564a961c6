#include "explorer/model_preview.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QProgressBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <new>

#include "models/mesh_file.h"
#include "viewer/load_priority.h"
#include "viewer/qt_progress.h"
#include "viewer/render_view.h"

namespace zen::explorer {

bool modelPreviewAvailable(QString* why) {
  auto refuse = [why](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  // Qt's platforms without a window system draw widgets into memory only;
  // an OpenGL widget cannot show there even where a context can be made.
  const QString platform = QGuiApplication::platformName();
  if (platform == "offscreen" || platform == "minimal" || platform == "linuxfb" || platform == "vnc")
    return refuse("the window system \"" + platform + "\" shows no OpenGL");
  QOpenGLContext context;
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  context.setFormat(format);
  if (!context.create()) return refuse("no OpenGL context can be made");
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid() || !context.makeCurrent(&surface)) return refuse("no OpenGL context can be made current");
  const bool modern = context.format().version() >= qMakePair(3, 3);
  context.doneCurrent();
  if (!modern) return refuse("OpenGL 3.3 is not there");
  return true;
}

ModelPreview::ModelPreview(QWidget* viewport) : QWidget(viewport) {
  setObjectName("modelPreview");
  setAccessibleName("Model preview");
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  m_toolbar = new QToolBar(this);
  m_toolbar->setObjectName("modelPreviewToolbar");
  m_toolbar->setAccessibleName("Render mode");
  auto* modes = new QActionGroup(this);  // one mode checked at a time
  const char* names[] = {"&Wireframe", "&Flat", "&Gouraud"};
  for (int mode = 0; mode < 3; ++mode) {
    m_modes[mode] = new QAction(names[mode], this);
    m_modes[mode]->setCheckable(true);
    modes->addAction(m_modes[mode]);
    m_toolbar->addAction(m_modes[mode]);
    connect(m_modes[mode], &QAction::triggered, this, [this, mode] { setRenderMode(mode); });
  }
  m_toolbar->addSeparator();
  // What the left button does, as the viewer's Rotate and Translate buttons:
  // exactly one of them pressed.
  auto* drags = new QActionGroup(this);
  m_rotate = new QAction("&Rotate", this);
  m_translate = new QAction("&Translate", this);
  for (QAction* a : {m_rotate, m_translate}) {
    a->setCheckable(true);
    drags->addAction(a);
    m_toolbar->addAction(a);
  }
  m_rotate->setChecked(m_scene.rotatePressed());
  connect(m_rotate, &QAction::triggered, this, [this] { m_scene.clickRotate(true); });
  connect(m_translate, &QAction::triggered, this, [this] { m_scene.clickTranslate(true); });
  m_toolbar->addSeparator();
  m_openInViewer = new QAction("Open in &Gyrolume", this);
  connect(m_openInViewer, &QAction::triggered, this, &ModelPreview::openInViewerRequested);
  m_toolbar->addAction(m_openInViewer);
  m_bar = new QProgressBar(m_toolbar);  // in the toolbar: the render area keeps its size while it shows
  m_bar->setObjectName("modelPreviewProgress");
  m_bar->setAccessibleName("Loading progress");
  m_bar->setTextVisible(false);
  m_bar->setRange(0, 100);
  m_bar->setMaximumHeight(m_toolbar->iconSize().height());
  m_barAction = m_toolbar->addWidget(m_bar);
  m_barAction->setVisible(false);
  m_progress = std::make_unique<viewer::QtProgress>(*m_bar);
  layout->addWidget(m_toolbar);

  m_view = new viewer::RenderView(m_scene, this);
  m_view->setObjectName("modelView");
  m_view->setAccessibleName("Model view");
  m_view->installEventFilter(this);  // its size is the scene's device size
  connect(m_view, &viewer::RenderView::viewChanged, m_view, qOverload<>(&QWidget::update));
  layout->addWidget(m_view, 1);

  viewport->installEventFilter(this);  // the preview follows the viewport's size
  hide();
  fitViewport();
  showMode();
}

ModelPreview::~ModelPreview() { stopAndWait(); }

void ModelPreview::load(const QString& name, const std::string& path, std::shared_ptr<const void> keepAlive) {
  Request request{name, path, std::move(keepAlive)};
  ++m_job;
  if (m_running) {  // its end starts this one
    m_progress->requestStop();
    m_pending = std::make_unique<Request>(std::move(request));
    return;
  }
  start(std::move(request));
}

void ModelPreview::start(Request request) {
  m_pending.reset();
  m_running = true;
  m_progress->beginLoad();
  m_bar->setValue(0);
  m_barAction->setVisible(true);
  const std::uint64_t job = m_job;
  try {
    // The worker builds the model and hands it back through the event
    // queue; it touches nothing of the preview but the progress port.
    m_thread = std::thread([this, job, request = std::move(request)] {
      viewer::lowerLoadPriority();
      auto built = std::make_shared<viewer::BuiltModel>();
      try {
        models::CMeshFile meshLoader(m_progress.get());  // one per load: a member's path may name another file next time
        *built = viewer::Scene::buildModel(request.path, meshLoader);
      } catch (const std::bad_alloc&) {
        *built = {};
        built->report.failure = "the model needs more memory than there is";
      } catch (const std::exception& e) {
        *built = {};
        built->report.failure = e.what();
      }
      if (built->report.failure.empty() && !built->builder) built->report.failure = "the model has no size to show";
      if (!built->report.failure.empty()) built->report.failure = request.name.toStdString() + ": " + built->report.failure;
      QMetaObject::invokeMethod(this, [this, job, built] { finish(job, built); }, Qt::QueuedConnection);
    });
  } catch (const std::system_error& e) {  // no thread to load on
    auto none = std::make_shared<viewer::BuiltModel>();
    none->report.failure = request.name.toStdString() + ": " + e.what();
    finish(job, none);
  }
}

void ModelPreview::finish(std::uint64_t job, std::shared_ptr<viewer::BuiltModel> built) {
  if (m_thread.joinable()) m_thread.join();  // its last step was to send this
  m_running = false;
  m_barAction->setVisible(false);
  if (m_pending) {  // a newer model waits
    start(std::move(*m_pending));
    emit loadFinished({});
    return;
  }
  if (job != m_job) {  // cleared while it ran
    emit loadFinished({});
    return;
  }
  const viewer::SceneLoad load = m_scene.install(std::move(*built));
  if (load.shown) {
    show();
    raise();
    m_view->update();
  } else {
    hide();  // nothing of the model before stays on show
  }
  emit loadFinished(QString::fromStdString(load.failure));
}

void ModelPreview::clear() {
  ++m_job;  // a load that runs is no longer wanted
  m_pending.reset();
  if (m_running) m_progress->requestStop();
  hide();
}

void ModelPreview::stopAndWait() {
  if (!m_thread.joinable()) return;
  m_progress->requestStop();
  m_thread.join();
}

void ModelPreview::setRenderMode(int mode) {
  m_scene.SetQuality(viewer::qualityOfMode(mode));
  showMode();
  m_view->update();
}

void ModelPreview::showMode() {
  for (int mode = 0; mode < 3; ++mode) m_modes[mode]->setChecked(viewer::qualityOfMode(mode) == m_scene.quality());
}

void ModelPreview::fitViewport() {
  auto* viewport = qobject_cast<QWidget*>(parent());
  if (auto* frame = qobject_cast<QFrame*>(viewport)) setGeometry(frame->contentsRect());
  else if (viewport) setGeometry(viewport->rect());
}

bool ModelPreview::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_view && rightButtonMenu(event)) return true;
  if (event->type() == QEvent::Resize) {
    if (watched == parent()) fitViewport();
    if (watched == m_view) {
      // The device set-up after a layout change, as in the viewer: the
      // render area's size, and Gouraud quality again.
      m_scene.setDeviceSize(m_view->width(), m_view->height());
      showMode();
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The right button over the render area is the viewer's: held and moved, it
// brings the model nearer or farther. The menu opens only for a right click
// that did not move, once the button is up (the platform's menu request
// on the press is dropped); the menu key and the rest of the preview open
// it at once.
bool ModelPreview::rightButtonMenu(QEvent* event) {
  switch (event->type()) {
    case QEvent::ContextMenu:
      return static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse;
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      m_rightClick = mouse->button() == Qt::RightButton && mouse->buttons() == Qt::RightButton;
      m_rightPressAt = mouse->position().toPoint();
      return false;
    }
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if ((mouse->position().toPoint() - m_rightPressAt).manhattanLength() >= QApplication::startDragDistance())
        m_rightClick = false;
      return false;
    }
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::RightButton || !m_rightClick) return false;
      m_rightClick = false;
      // After the render area has had the release: the drag is over.
      const QPoint at = mouse->globalPosition().toPoint();
      QMetaObject::invokeMethod(this, [this, at] { showMenu(at); }, Qt::QueuedConnection);
      return false;
    }
    default: return false;
  }
}

void ModelPreview::contextMenuEvent(QContextMenuEvent* event) { showMenu(event->globalPos()); }

void ModelPreview::showMenu(const QPoint& globalPos) {
  QMenu menu(this);
  for (QAction* a : m_modes) menu.addAction(a);
  menu.addSeparator();
  menu.addAction(m_rotate);
  menu.addAction(m_translate);
  menu.addSeparator();
  menu.addAction(m_openInViewer);
  menu.exec(globalPos);
}

}  // namespace zen::explorer
