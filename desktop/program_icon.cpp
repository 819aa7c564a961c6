/*
 * Builds an icon from the built-in pictures for one name, adding each of eight square sizes whose
 * resource file exists.
 */
#include "desktop/program_icon.h"

#include <QFile>

namespace zen::desktop {

QIcon programIcon(const QString& name) {
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString file = QString(":/zen/icons/%1x%1/%2.png").arg(size).arg(name);
    if (QFile::exists(file)) icon.addFile(file, QSize(size, size));
  }
  return icon;
}

}  // namespace zen::desktop
