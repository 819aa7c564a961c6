// Gyrolume, the model viewer:
//   Gyrolume [MODEL]   the window, opened on MODEL's folder with MODEL loaded
//   Gyrolume --snapshot OUT.png [--size WxH] [--mode wireframe|flat|gouraud] MODEL

#include <QApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "core/standard_options.h"
#include "desktop/file_drops.h"
#include "desktop/program_icon.h"
#include "qtports/window_system.h"
#include "viewer/egl_context.h"
#include "viewer/frm_main.h"
#include "viewer/open_models.h"
#include "viewer/snapshot.h"

namespace {

constexpr const char* kUsage =
    "usage: Gyrolume [MODEL]\n"
    "       Gyrolume --snapshot OUT.png [--size WxH] [--mode wireframe|flat|gouraud] MODEL\n"
    "  the viewer's window, opened on MODEL's folder with MODEL loaded when given;\n"
    "  --snapshot draws MODEL (a game mesh .msh or .amh, a .x model, or another\n"
    "  model file) as the window shows it after loading, into the PNG picture\n"
    "  OUT.png (default size 640x480, default mode gouraud), without a window\n";

int snapshot(int argc, char** argv, const std::vector<std::string>& args) {
  zen::viewer::SnapshotOptions options;
  const std::string problem = zen::viewer::parseSnapshotArguments(args, options);
  if (!problem.empty()) {
    std::cerr << "Gyrolume: " << problem << "\n" << kUsage;
    return 2;
  }
  // Without a window system Qt's own choice (xcb) would end the program:
  // EGL on Mesa's surfaceless platform draws instead (egl_context.h).
  const bool windowSystem = zen::qtports::hasWindowSystem();
  if (!windowSystem) {
    zen::viewer::useSurfacelessPlatform();
    options.contextHint = "there is no window system here and EGL could not draw without one; run it under one, such as xvfb-run";
  }
  QGuiApplication app(argc, argv);
  return zen::viewer::runSnapshot(options, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--snapshot") return snapshot(argc, argv, args);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (zen::core::answerVersionOption(argc, argv, "Gyrolume")) return 0;
  if (args.size() > 1 || (!args.empty() && args[0].starts_with("--"))) {
    std::cerr << kUsage;
    return 2;
  }
  if (!zen::qtports::hasWindowSystem()) {
    std::cerr << "Gyrolume: the window needs a window system (run it under one, such as xvfb-run)\n";
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setWindowIcon(zen::desktop::programIcon("org.tessary.Gyrolume"));
  QGuiApplication::setDesktopFileName("org.tessary.Gyrolume");
  using zen::viewer::frmMain;
  frmMain::Options options;
  options.programFolder = QCoreApplication::applicationDirPath();
  // Of several models dropped, the first opens in the window, each further one
  // in a window of its own (as a file manager starts one viewer for each).
  std::function<void(const std::string&)> openElsewhere;
  auto acceptDrops = [&](frmMain& w) {
    zen::desktop::FileDrops::install(&w, [&w, &openElsewhere](const std::vector<std::string>& paths) {
      zen::viewer::openDropped(w, paths, openElsewhere);
    });
  };
  openElsewhere = [&](const std::string& path) {
    std::error_code error;
    const bool folder = std::filesystem::is_directory(path, error);
    frmMain::Options more = options;
    more.model = folder ? std::string() : path;
    auto* w = new frmMain(more);
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (folder) w->setNativeFolder(path);
    acceptDrops(*w);
    w->show();
  };
  // The model's path as its bytes: a name that is no UTF-8 opens too.
  if (!args.empty()) options.model = args[0];
  frmMain window(options);
  acceptDrops(window);
  window.show();
  return app.exec();
}
