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
  for (auto scope : {QSettings::UserScope, QSettings::SystemScope})
    QSettings::setPath(QSettings::IniFormat, scope, QString::fromStdString((settings.path() / "settings").string()));
  QSettings::setDefaultFormat(QSettings::IniFormat);
  return RUN_ALL_TESTS();
}
