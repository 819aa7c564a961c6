/*
 * Renders a Scene into a QImage with no window. create builds an OpenGL 3.3 core context (a
 * surfaceless one on platforms that need it), makes an offscreen surface current with it, and sets
 * up a SceneRenderer. Each draw makes that context current again, sizes a framebuffer object to
 * the scene, draws into it and waits for the GPU; render then reads the pixels back. Nothing is
 * drawn until create has succeeded, and the destructor frees the renderer and framebuffer while
 * the context is current.
 */
#include "viewer/offscreen_renderer.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

#include "viewer/egl_context.h"
#include "viewer/gl_renderer.h"

namespace zen::viewer {

OffscreenRenderer::OffscreenRenderer() = default;

OffscreenRenderer::~OffscreenRenderer() {
  // GPU objects go while their context is current.
  if (m_context && m_surface && m_context->makeCurrent(m_surface.get())) {
    // The renderer goes before the framebuffer; if the context cannot be made current, both are
    // left to the member destructors.
    m_renderer.reset();
    m_framebuffer.reset();
    m_context->doneCurrent();
  }
}

bool OffscreenRenderer::create(std::string* error) {
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setDepthBufferSize(24);
  if (onSurfacelessPlatform()) {
    m_context.reset(makeSurfacelessContext(error));
    if (!m_context) return false;
  } else {
    m_context = std::make_unique<QOpenGLContext>();
    m_context->setFormat(format);
    if (!m_context->create()) {
      if (error) *error = "cannot make an OpenGL context on this platform";
      return false;
    }
  }
  m_surface = std::make_unique<QOffscreenSurface>();
  // The surface takes the format the context actually got, which can differ from the one requested
  // (the surfaceless branch never uses `format`), so the two match when made current together.
  m_surface->setFormat(m_context->format());
  m_surface->create();
  if (!m_surface->isValid() || !m_context->makeCurrent(m_surface.get())) {
    if (error) *error = "cannot make an offscreen OpenGL surface on this platform";
    return false;
  }
  m_renderer = std::make_unique<SceneRenderer>();
  // The renderer is set up while the context is current, as its GPU objects need; its failure
  // reason goes straight to the caller.
  return m_renderer->initialize(error);
}

bool OffscreenRenderer::ensureFramebuffer(int width, int height) {
  // The framebuffer is reused while the size matches; a change such as 800x600 to 1024x768 drops
  // the old one before making the new one.
  if (m_framebuffer && m_framebuffer->width() == width && m_framebuffer->height() == height) return true;
  m_framebuffer.reset();
  QOpenGLFramebufferObjectFormat format;
  format.setAttachment(QOpenGLFramebufferObject::Depth);
  format.setInternalTextureFormat(0x8058);  // GL_RGBA8
  m_framebuffer = std::make_unique<QOpenGLFramebufferObject>(width, height, format);
  return m_framebuffer->isValid();
}

void OffscreenRenderer::draw(const Scene& scene) {
  // Returns quietly before create has succeeded or when the context cannot be made current.
  if (!m_renderer || !m_context->makeCurrent(m_surface.get())) return;
  if (!ensureFramebuffer(scene.width(), scene.height())) return;
  m_framebuffer->bind();
  m_renderer->render(scene);
  // glFinish blocks until the GPU is done, so the drawing is complete when draw returns and before
  // render reads it back.
  m_context->functions()->glFinish();
}

QImage OffscreenRenderer::render(const Scene& scene) {
  draw(scene);
  if (!m_framebuffer || !m_framebuffer->isValid()) return {};
  // toImage returns the top row first; the conversion drops alpha to give the RGB32 picture that
  // render returns.
  return m_framebuffer->toImage().convertToFormat(QImage::Format_RGB32);
}

std::string OffscreenRenderer::description() const {
  if (!m_context) return {};
  auto* f = m_context->functions();
  const auto text = [&](GLenum name) {
    // glGetString may return null, and "?" is shown in its place.
    const auto* s = reinterpret_cast<const char*>(f->glGetString(name));
    return std::string(s ? s : "?");
  };
  return text(GL_VERSION) + ", " + text(GL_RENDERER);
}

}  // namespace zen::viewer

namespace zen::viewer {

std::vector<std::string> OffscreenRenderer::textureNotes() const {
  // Empty before create has made a renderer.
  return m_renderer ? m_renderer->textureNotes() : std::vector<std::string>{};
}

}  // namespace zen::viewer
