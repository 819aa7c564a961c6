#include "viewer/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <cstdlib>

namespace zen::viewer {

void useSurfacelessPlatform() {
  setenv("QT_QPA_PLATFORM", "eglfs", 1);
  setenv("EGL_PLATFORM", "surfaceless", 1);  // Mesa: a display without any window system
  // The plain eglfs integration reads its screen from a framebuffer device;
  // there is none, so it gets an empty file and is given the screen's size.
  setenv("QT_QPA_EGLFS_INTEGRATION", "none", 1);
  setenv("QT_QPA_EGLFS_FB", "/dev/null", 1);
  setenv("QT_QPA_EGLFS_WIDTH", "640", 1);
  setenv("QT_QPA_EGLFS_HEIGHT", "480", 1);
  setenv("QT_QPA_EGLFS_PHYSICAL_WIDTH", "169", 1);
  setenv("QT_QPA_EGLFS_PHYSICAL_HEIGHT", "127", 1);
  setenv("QT_QPA_EGLFS_DISABLE_INPUT", "1", 1);
  setenv("QT_QPA_EGLFS_HIDECURSOR", "1", 1);
}

bool onSurfacelessPlatform() {
  const char* platform = std::getenv("EGL_PLATFORM");
  return QGuiApplication::platformName() == "eglfs" && platform && std::string(platform) == "surfaceless";
}

QOpenGLContext* makeSurfacelessContext(std::string* error) {
  const auto fail = [error](const char* why) -> QOpenGLContext* {
    if (error) *error = std::string(why) + " (EGL error 0x" + [] {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04x", eglGetError());
      return std::string(hex);
    }() + ")";
    return nullptr;
  };
  EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);  // the one Qt's platform opened
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return fail("no EGL display");
  if (!eglBindAPI(EGL_OPENGL_API)) return fail("EGL offers no desktop OpenGL");
  // The configuration Qt picks for its offscreen surfaces (pbuffers) too.
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8,
                               EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_NONE};
  EGLConfig config;
  EGLint found = 0;
  if (!eglChooseConfig(display, attributes, &config, 1, &found) || found == 0) return fail("no EGL configuration for OpenGL");
  const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
                            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
  if (context == EGL_NO_CONTEXT) return fail("EGL cannot make an OpenGL 3.3 context");
  QOpenGLContext* adopted = QNativeInterface::QEGLContext::fromNative(context, display);
  if (!adopted) {
    eglDestroyContext(display, context);
    if (error) *error = "Qt cannot take the EGL context";
  }
  return adopted;
}

}  // namespace zen::viewer
