#pragma once
// The window's progress bar, as the mesh loader reports through it. The
// window implements it with its progress bar; tests record the calls. A load
// may report from a worker thread: the window's form passes the values on.

#include <functional>

namespace zen::models {

class ProgressPort {
 public:
  virtual ~ProgressPort() = default;
  virtual void setMaximum(int maximum) = 0;
  virtual void setValue(int value) = 0;
  // Called now and then while a load waits for something else (a model
  // read in a helper process), so the window can keep itself painted.
  virtual void wait() {}
  // True when whoever waits for the load no longer wants it (the window is
  // closing): a load that waits for a helper process stops it and fails.
  virtual bool stopRequested() const { return false; }
  // Runs `start`, which starts a helper process with fork(), where that is
  // safe, and returns its result: the window's form runs it on the window's
  // thread while the loading thread waits, so that no thread of this process
  // is inside an allocator (or any lock the helper needs) at the fork. -1
  // when the load is stopped first.
  virtual int startProcess(const std::function<int()>& start) { return start(); }
};

}  // namespace zen::models
