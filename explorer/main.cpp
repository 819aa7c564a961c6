// ZentharRipper [FOLDER]: the resource explorer, opened on FOLDER or on the
// program's own folder.

#include <QApplication>
#include <QFileInfo>

#include "explorer/frm_main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Tessary");
  QApplication::setApplicationName("ZentharRipper");
  zen::explorer::frmMain::Options options;
  options.programFolder = QCoreApplication::applicationDirPath();
  const QStringList args = QCoreApplication::arguments();
  if (args.size() > 1) options.startFolder = QFileInfo(args[1]).absoluteFilePath();
  zen::explorer::frmMain window(options);
  window.show();
  return app.exec();
}
