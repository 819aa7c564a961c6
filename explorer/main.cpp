// ZentharRipper, the resource explorer:
//   ZentharRipper [FOLDER|FILE]                   the window, opened on FOLDER, or on
//                                                 FILE's folder with FILE shown
//   ZentharRipper FILE...                         a window for each (a file manager's
//                                                 "open with" on several files)
//   ZentharRipper --snapshot OUT.png [FOLDER|FILE]  the same window drawn once into
//                                                 a PNG picture, without a display

#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "core/ports/dialogs.h"
#include "core/standard_options.h"
#include "desktop/file_drops.h"
#include "desktop/program_icon.h"
#include "explorer/frm_main.h"
#include "explorer/open_paths.h"
#include "explorer/window_snapshot.h"
#include "qtports/window_system.h"

namespace {

constexpr const char* kUsage =
    "usage: ZentharRipper [FOLDER|FILE]\n"
    "       ZentharRipper --snapshot OUT.png [FOLDER|FILE]\n"
    "  the explorer's window, opened on FOLDER, or on FILE's folder with FILE\n"
    "  selected and shown, or on the program's own folder; --snapshot draws the\n"
    "  window once into the PNG picture OUT.png, without a display, and ends\n";

// A drawing without a display has nobody to answer a message box: what the
// window would say goes to standard error, and every question is answered No.
class ConsoleMessages final : public zen::core::MessageBoxes {
 public:
  bool askYesNo(const std::string& text, const std::string&) override {
    std::cerr << "ZentharRipper: " << text << " (answered No)\n";
    return false;
  }
  void show(const std::string& text, const std::string&, zen::core::MessageIcon) override {
    std::cerr << "ZentharRipper: " << text << "\n";
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (zen::core::answerVersionOption(argc, argv, "ZentharRipper")) return 0;
  std::string snapshot;
  if (!args.empty() && args[0] == "--snapshot") {
    if (args.size() < 2) {
      std::cerr << kUsage;
      return 2;
    }
    snapshot = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  const bool optionGiven = std::any_of(args.begin(), args.end(), [](const std::string& a) { return a.starts_with("--"); });
  if ((!snapshot.empty() && args.size() > 1) || optionGiven) {
    std::cerr << kUsage;
    return 2;
  }
  if (!zen::qtports::hasWindowSystem()) {
    if (snapshot.empty()) {
      std::cerr << "ZentharRipper: there is no display to open the window on (run it under one, such as "
                   "xvfb-run, or draw it into a picture with --snapshot OUT.png)\n";
      return 1;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);  // the window is drawn without a display
  }

  QApplication app(argc, argv);
  QApplication::setOrganizationName("Tessary");
  QApplication::setApplicationName("ZentharRipper");
  QApplication::setWindowIcon(zen::desktop::programIcon("org.tessary.ZentharRipper"));
  QGuiApplication::setDesktopFileName("org.tessary.ZentharRipper");
  zen::explorer::frmMain::Options options;
  options.programFolder = QCoreApplication::applicationDirPath();
  ConsoleMessages consoleMessages;
  if (!snapshot.empty()) options.messages = &consoleMessages;
  // Files and folders given or dropped open by their bytes: a name that is no
  // UTF-8 opens too. Each further file gets a window of its own.
  using zen::explorer::frmMain;
  std::function<frmMain&()> newWindow;
  auto acceptDrops = [&](frmMain& w) {
    zen::desktop::FileDrops::install(&w, [&w, &newWindow](const std::vector<std::string>& paths) {
      zen::explorer::openPaths(w, paths, newWindow);
    });
  };
  newWindow = [&]() -> frmMain& {
    auto* w = new frmMain(options);
    w->setAttribute(Qt::WA_DeleteOnClose);
    acceptDrops(*w);
    w->show();
    return *w;
  };
  frmMain window(options);
  acceptDrops(window);
  window.show();
  zen::explorer::openPaths(window, args, newWindow);
  if (snapshot.empty()) return app.exec();

  QCoreApplication::processEvents();
  const std::string why = zen::explorer::writeWindowPicture(window, snapshot);
  if (!why.empty()) {
    std::cerr << "ZentharRipper: cannot write " << snapshot << ": " << why << "\n";
    return 1;
  }
  return 0;
}
