#pragma once
// Files and folders dropped on a window: what a file manager drags in as
// URLs, taken as the local paths they name and handed to the window's own
// way of opening them.

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QMimeData;
class QWidget;

namespace zen::desktop {

// The local files and folders `data` names, as their bytes, in order; empty
// when it names none (text, or web addresses only).
std::vector<std::string> droppedPaths(const QMimeData* data);

// Makes `window` accept drops of local files and folders anywhere on it (its
// children pass what they do not take themselves up to it) and calls `open`
// with the dropped paths. Owned by the window.
class FileDrops final : public QObject {
 public:
  using Open = std::function<void(const std::vector<std::string>& paths)>;
  static FileDrops* install(QWidget* window, Open open);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FileDrops(QWidget* window, Open open);
  Open m_open;
};

}  // namespace zen::desktop
