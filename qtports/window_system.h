#pragma once
// Whether a window can be shown here: an X or Wayland display, or a Qt
// platform chosen by name (offscreen, eglfs, ...). Asked before the
// application object exists, since Qt ends the program when its default
// platform finds no display.

#include <cstdlib>

namespace zen::qtports {

inline bool hasWindowSystem() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display && *display) || (wayland && *wayland) || std::getenv("QT_QPA_PLATFORM");
}

}  // namespace zen::qtports
