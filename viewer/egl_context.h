#pragma once
// An OpenGL context where there is no window system at all (no X server, no
// Xvfb, no DRM device): EGL on Mesa's surfaceless platform, made here and
// handed to Qt, whose own platforms cannot make one there (its eglfs platform
// asks EGL for window configurations, which a surfaceless display has none
// of; its offscreen platform speaks only GLX).
//
// The program runs on Qt's eglfs platform set up for this by
// useSurfacelessPlatform() before the application starts; drawing then goes
// into framebuffer objects as anywhere else.

#include <QOpenGLContext>
#include <string>

namespace zen::viewer {

// Sets the environment for Qt's eglfs platform over a surfaceless EGL display
// (a stand-in screen, no input devices); call before the QGuiApplication is
// made, only where no window system exists.
void useSurfacelessPlatform();

// True when the application runs on that platform.
bool onSurfacelessPlatform();

// A new OpenGL 3.3 core context of the surfaceless display, owned by the
// caller; null with the reason when EGL cannot make one.
QOpenGLContext* makeSurfacelessContext(std::string* error);

}  // namespace zen::viewer
