#pragma once
// The window's progress bar, as the mesh loader reports through it. The
// window implements it with its progress bar; tests record the calls. A load
// may report from a worker thread: the window's form passes the values on.

namespace zen::viewer {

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
};

}  // namespace zen::viewer
