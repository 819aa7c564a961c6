#pragma once
// The load's progress bar as a ProgressPort: what the viewer's window and
// the explorer's model preview report a load to, stop it through, and start
// its helper process through.

#include <QProgressBar>
#include <atomic>
#include <functional>

#include "models/progress_port.h"

namespace zen::viewer {

// The progress bar `oPB`, reported to by a load that runs on a worker
// thread. Values cross to the bar's thread queued, and only when they move
// the bar by one of its visible steps (a million polygons make no million
// events). The window asks a running load to stop through it, and a load
// starts its helper process through it.
class QtProgress final : public models::ProgressPort {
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
