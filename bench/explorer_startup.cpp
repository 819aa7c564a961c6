// One start of a window program, for explorer_startup.sh: `minimal` shows a
// bare Qt Widgets window, `explorer FOLDER` the explorer on FOLDER; either
// ends as soon as its window is shown and painted.

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <cstring>

#include "explorer/frm_main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc > 2 && std::strcmp(argv[1], "explorer") == 0) {
    zen::explorer::frmMain::Options options;
    options.programFolder = QCoreApplication::applicationDirPath();
    options.startFolder = QString::fromLocal8Bit(argv[2]);
    zen::explorer::frmMain window(options);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    QCoreApplication::processEvents();
    return 0;
  }
  QMainWindow window;
  window.resize(609, 542);
  window.show();
  (void)QTest::qWaitForWindowExposed(&window);
  QCoreApplication::processEvents();
  return 0;
}
