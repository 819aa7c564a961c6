// Test main for the explorer's widget tests: one QApplication on the
// offscreen platform (unless a display is chosen), and settings kept in a
// temporary folder so that no test reads or writes the user's own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

#include "testsupport/temp_dir.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  zen::testsupport::TempDir settings;
  // Both formats: settings made with a scope use the native one, which is a
  // file under the home and /etc/xdg otherwise, shared by every test process.
  const QString folder = QString::fromStdString((settings.path() / "settings").string());
  for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
    for (auto scope : {QSettings::UserScope, QSettings::SystemScope}) QSettings::setPath(format, scope, folder);
  QSettings::setDefaultFormat(QSettings::IniFormat);
  return RUN_ALL_TESTS();
}
