#pragma once
// `picImgMain`, the render area: an OpenGL widget that holds only what lives
// on the GPU (the scene renderer's shaders and buffers) and draws the scene
// it is given. The scene, its builder and the mouse rules are the scene
// layer's (scene.h); the widget hands them the mouse as it comes.

#include <QOpenGLWidget>
#include <memory>

#include "viewer/scene.h"

namespace zen::viewer {

class SceneRenderer;

class RenderView final : public QOpenGLWidget {
  Q_OBJECT
 public:
  // `scene` must outlive the widget.
  RenderView(Scene& scene, QWidget* parent = nullptr);
  ~RenderView() override;

  // The renderer is ready (false before the first paint, or when the
  // context cannot draw).
  bool ready() const { return m_renderer != nullptr; }

 signals:
  // A mouse move changed the view: the window draws the scene.
  void viewChanged();
  // OpenGL cannot draw here; the reason, for the status bar.
  void drawingFailed(const QString& reason);
  // A new model was drawn without some of its textures; what and why.
  void texturesNotDrawn(const QString& notes);

 protected:
  void initializeGL() override;
  void paintGL() override;
  void resizeGL(int, int) override {}  // the device size comes from the window's layout
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void releaseGpu();

  Scene& m_scene;
  std::unique_ptr<SceneRenderer> m_renderer;
  std::uint64_t m_notedRevision = 0;  // the model whose texture notes were told
};

}  // namespace zen::viewer
