#pragma once
// Draws a Scene into a picture without a window: an offscreen surface, an
// OpenGL 3.3 core context and a framebuffer object of the scene's size.
// Needs a QGuiApplication. Works wherever Qt's platform can make an OpenGL
// context without a window (under Xvfb with Mesa's llvmpipe, for example).

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "viewer/scene.h"

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

namespace zen::viewer {

class SceneRenderer;

class OffscreenRenderer {
 public:
  OffscreenRenderer();
  ~OffscreenRenderer();

  // Makes the context; false with the reason when the platform cannot.
  bool create(std::string* error);
  // The scene as drawn at its device size (RGB, top row first); a null
  // picture when the framebuffer cannot be made.
  QImage render(const Scene& scene);
  // Draws without reading the picture back (waits until drawing is done).
  void draw(const Scene& scene);
  // Textures of the last model drawn that could not be drawn, and why.
  std::vector<std::string> textureNotes() const;
  // What the context is ("4.5 (Core Profile) Mesa ...").
  std::string description() const;

 private:
  bool ensureFramebuffer(int width, int height);

  std::unique_ptr<QOffscreenSurface> m_surface;
  std::unique_ptr<QOpenGLContext> m_context;
  std::unique_ptr<QOpenGLFramebufferObject> m_framebuffer;
  std::unique_ptr<SceneRenderer> m_renderer;
};

}  // namespace zen::viewer
