#pragma once
// Qt forms of the viewer window's own ports: the folder dialog, the about
// box and the progress bar. The file dialog, the message boxes and the text
// and path conversions are the ones both windows share.

#include <QProgressBar>
#include <QStringList>
#include <atomic>

#include "qtports/qt_dialogs.h"
#include "qtports/qt_text.h"
#include "viewer/progress_port.h"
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

// The progress bar `oPB`, reported to by a load that runs on a worker
// thread. Values cross to the bar's thread queued, and only when they move
// the bar by one of its visible steps (a million polygons make no million
// events). The window asks a running load to stop through it, and a load
// starts its helper process through it.
class QtProgress final : public ProgressPort {
 public:
  explicit QtProgress(QProgressBar& bar) : m_bar(bar) {}
  // On the bar's thread, before a load starts: the bar's visible steps (its
  // width in pixels) and no stop request.
  void beginLoad();
  void requestStop() { m_stop = true; }

  // From the loading thread.
  void setMaximum(int maximum) override;
  void setValue(int value) override;
  bool stopRequested() const override { return m_stop; }
  // Runs `start` (a fork) on the bar's thread, which is then inside no
  // allocation, while this thread waits without allocating.
  int startProcess(const std::function<int()>& start) override;

 private:
  void post(int maximum, int value);

  QProgressBar& m_bar;
  int m_steps = 100;       // set by beginLoad, read by the loading thread
  int m_maximum = 100;     // the loading thread's own
  long m_shownStep = -1;   // the loading thread's own: the step last sent
  std::atomic<bool> m_stop{false};
};

}  // namespace zen::viewer
