// Test main for the explorer's widget tests: one QApplication on the
// offscreen platform (unless a display is chosen) with one screen of a size
// set here, 1920 x 1200 at 96 dots per inch, and settings kept in a
// temporary folder so that no test reads or writes the user's own.
//
// Built with ZEN_TEST_SKIP_STATIC_TEARDOWN (the tests that play to a sound
// server), the process ends without running the destructors of static
// objects: Qt 6.4 disconnects from PulseAudio there without holding its main
// loop's lock, and the race now and then aborts inside libpulse after every
// test has passed. The leak check runs before.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "testsupport/temp_dir.h"

namespace {

int runTests(int argc, char** argv) {
  zen::testsupport::TempDir settings;
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen") {
    const std::filesystem::path screens = settings.path() / "screens.json";
    std::ofstream(screens) << R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": 1920, "height": 1200,)"
                              R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + screens.c_str());
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // Both formats: settings made with a scope use the native one, which is a
  // file under the home and /etc/xdg otherwise, shared by every test process.
  const QString folder = QString::fromStdString((settings.path() / "settings").string());
  for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
    for (auto scope : {QSettings::UserScope, QSettings::SystemScope}) QSettings::setPath(format, scope, folder);
  QSettings::setDefaultFormat(QSettings::IniFormat);
  return RUN_ALL_TESTS();
}

}  // namespace

int main(int argc, char** argv) {
  const int status = runTests(argc, argv);
#if defined(ZEN_TEST_SKIP_STATIC_TEARDOWN)
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
  std::_Exit(status);
#endif
  return status;
}
