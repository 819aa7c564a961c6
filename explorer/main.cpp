// ZentharRipper, the resource explorer:
//   ZentharRipper [FOLDER|FILE]                   the window, opened on FOLDER, or on
//                                                 FILE's folder with FILE shown
//   ZentharRipper --snapshot OUT.png [FOLDER|FILE]  the same window drawn once into
//                                                 a PNG picture, without a display

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "core/ports/dialogs.h"
#include "explorer/file_system_lists.h"
#include "explorer/frm_main.h"
#include "explorer/window_snapshot.h"

namespace {

constexpr const char* kUsage =
    "usage: ZentharRipper [FOLDER|FILE]\n"
    "       ZentharRipper --snapshot OUT.png [FOLDER|FILE]\n"
    "  the explorer's window, opened on FOLDER, or on FILE's folder with FILE\n"
    "  selected and shown, or on the program's own folder; --snapshot draws the\n"
    "  window once into the PNG picture OUT.png, without a display, and ends\n";

bool hasWindowSystem() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display && *display) || (wayland && *wayland) || std::getenv("QT_QPA_PLATFORM");
}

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
  std::string snapshot;
  if (!args.empty() && args[0] == "--snapshot") {
    if (args.size() < 2) {
      std::cerr << kUsage;
      return 2;
    }
    snapshot = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() > 1 || (!args.empty() && args[0].starts_with("--"))) {
    std::cerr << kUsage;
    return 2;
  }
  if (!hasWindowSystem()) {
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
  zen::explorer::frmMain::Options options;
  options.programFolder = QCoreApplication::applicationDirPath();
  ConsoleMessages consoleMessages;
  if (!snapshot.empty()) options.messages = &consoleMessages;
  // The folder or file given, by its bytes: a name that is no UTF-8 opens too.
  std::string startFolder, startFile;
  if (!args.empty()) {
    std::error_code error;
    const std::filesystem::path given = std::filesystem::absolute(args[0], error);
    const bool isFile = std::filesystem::is_regular_file(given, error);
    startFolder = isFile ? given.parent_path().native() : given.native();
    if (isFile) startFile = given.filename().native();
  }
  zen::explorer::frmMain window(options);
  if (!startFolder.empty()) window.oDir()->setNativePath(startFolder);
  window.show();
  if (!startFile.empty() && window.oFile()->setCurrentNativeFile(startFile)) {
    window.selectFile();
    window.activateFile();
  }
  if (snapshot.empty()) return app.exec();

  QCoreApplication::processEvents();
  const std::string why = zen::explorer::writeWindowPicture(window, snapshot);
  if (!why.empty()) {
    std::cerr << "ZentharRipper: cannot write " << snapshot << ": " << why << "\n";
    return 1;
  }
  return 0;
}
