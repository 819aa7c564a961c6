/*
 * Turns local files dragged onto a window into a call with their paths. An event filter on the
 * window accepts drag enter and move only when the data names at least one local file. On drop, it
 * passes every local path, percent-decoded to raw bytes, to the callback.
 */
#include "desktop/file_drops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace zen::desktop {

std::vector<std::string> droppedPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  // A null pointer, or data without URLs, gives an empty list.
  if (!data || !data->hasUrls()) return paths;
  // A name's bytes travel percent-encoded: decoded as bytes, a name that is
  // not UTF-8 (a Latin-1 name from the game's era) keeps them.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile())
      paths.push_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
  return paths;
}

// The window is the object's parent and deletes it, so the caller never frees the returned
// pointer.
FileDrops* FileDrops::install(QWidget* window, Open open) { return new FileDrops(window, std::move(open)); }

FileDrops::FileDrops(QWidget* window, Open open) : QObject(window), m_open(std::move(open)) {
  window->setAcceptDrops(true);
  window->installEventFilter(this);
}

bool FileDrops::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDropEvent*>(event);
      // Drags are accepted only when they carry local paths, so text or web addresses show as
      // refused while dragging.
      if (droppedPaths(drag->mimeData()).empty()) {
        drag->ignore();
      } else {
        drag->acceptProposedAction();
      }
      // Returning true stops these drag events here, and the window's own handlers never see them.
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const std::vector<std::string> paths = droppedPaths(drop->mimeData());
      if (paths.empty()) {
        drop->ignore();
        return true;
      }
      drop->acceptProposedAction();
      // The callback runs only after the drop is accepted and only with a non-empty list.
      m_open(paths);
      return true;
    }
    default:
      // Every other event passes through unchanged.
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace zen::desktop
