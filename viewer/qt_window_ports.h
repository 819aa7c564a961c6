#pragma once
// Qt forms of the viewer window's own ports: the folder dialog and the about
// box; the progress bar's is qt_progress.h. The file dialog, the message
// boxes and the text and path conversions are the ones both windows share.

#include <QStringList>

#include "qtports/qt_dialogs.h"
#include "qtports/qt_text.h"
#include "viewer/qt_progress.h"
#include "viewer/window_ports.h"

namespace zen::viewer {

using qtports::fromLatin1;
using qtports::fromPath;
using qtports::QtFileDialog;
using qtports::QtMessageBoxes;
using qtports::toLatin1;
using qtports::toPath;

class QtFolderDialog final : public FolderDialog {
 public:
  explicit QtFolderDialog(QWidget* owner) : m_owner(owner) {}
  bool choose(const std::string& title, std::string& folder) override;

 private:
  QWidget* m_owner;
};

// A small modal window owned by the main window.
class QtAboutBox final : public AboutBox {
 public:
  explicit QtAboutBox(QWidget* owner) : m_owner(owner) {}
  void show(const std::string& title, const std::string& version) override;

 private:
  QWidget* m_owner;
};

}  // namespace zen::viewer
