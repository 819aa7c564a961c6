#include "viewer/open_models.h"

#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include "viewer/frm_main.h"

namespace zen::viewer {

bool openModel(frmMain& window, const QString& path) {
  const QFileInfo given(path);
  if (given.isDir()) return window.setFolder(given.absoluteFilePath());
  if (!given.isFile() || window.loading() || !window.setFolder(given.absolutePath())) return false;
  const auto listed = window.oFile()->findItems(given.fileName(), Qt::MatchExactly);
  if (!listed.isEmpty()) {
    const QSignalBlocker quiet(window.oFile());  // loaded below, once
    window.oFile()->setCurrentItem(listed.first());
  }
  window.InitScene(given.absoluteFilePath());
  return true;
}

void openDropped(frmMain& window, const std::vector<std::string>& paths,
                 const std::function<void(const QString& path)>& openElsewhere) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const QString path = QFile::decodeName(QByteArray::fromStdString(paths[i]));
    i == 0 ? void(openModel(window, path)) : openElsewhere(path);
  }
}

}  // namespace zen::viewer
