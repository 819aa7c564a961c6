// Gyrolume, the model viewer. For now it draws snapshots:
//   Gyrolume --snapshot OUT.png [--size WxH] [--mode wireframe|flat|gouraud] MODEL

#include <QGuiApplication>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "viewer/snapshot.h"

namespace {

constexpr const char* kUsage =
    "usage: Gyrolume --snapshot OUT.png [--size WxH] [--mode wireframe|flat|gouraud] MODEL\n"
    "  draws MODEL (a game mesh .msh or .amh, a .x model, or another model file)\n"
    "  as the viewer shows it after loading, into the PNG picture OUT.png\n"
    "  (default size 640x480, default mode gouraud)\n";

bool hasWindowSystem() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display && *display) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] != "--snapshot") {
    std::cout << kUsage;
    return 0;
  }
  zen::viewer::SnapshotOptions options;
  const std::string problem = zen::viewer::parseSnapshotArguments(args, options);
  if (!problem.empty()) {
    std::cerr << "Gyrolume: " << problem << "\n" << kUsage;
    return 2;
  }
  // Without a window system Qt's own choice (xcb) would end the program;
  // the offscreen platform starts, and makes an OpenGL context where the
  // system can without a window system.
  const bool windowSystem = hasWindowSystem() || std::getenv("QT_QPA_PLATFORM");
  if (!windowSystem) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const int status = zen::viewer::runSnapshot(options, std::cerr);
  if (status != 0 && !windowSystem)
    std::cerr << "Gyrolume: there is no window system here; run it under one, such as xvfb-run\n";
  return status;
}
