#include "viewer/open_models.h"

#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include "viewer/frm_main.h"

namespace zen::viewer {

bool openDropped(frmMain& window, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    const QFileInfo dropped(QFile::decodeName(QByteArray::fromStdString(path)));
    if (dropped.isDir()) {
      if (window.setFolder(dropped.absoluteFilePath())) return true;
      continue;
    }
    if (!dropped.isFile() || window.loading() || !window.setFolder(dropped.absolutePath())) continue;
    const auto listed = window.oFile()->findItems(dropped.fileName(), Qt::MatchExactly);
    if (!listed.isEmpty()) {
      window.oFile()->setCurrentItem(listed.first());
      window.selectFile();
    }
    window.InitScene(dropped.absoluteFilePath());
    return true;
  }
  return false;
}

}  // namespace zen::viewer
