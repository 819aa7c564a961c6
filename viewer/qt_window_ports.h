#pragma once
// Qt forms of the ports the viewer window asks and reports through: the
// shared file dialog, message boxes, the folder dialog, the about box and
// the progress bar. Texts cross as Latin-1, paths as the file system's bytes.

#include <QProgressBar>
#include <QStringList>
#include <atomic>

#include "core/ports/dialogs.h"
#include "viewer/progress_port.h"
#include "viewer/window_ports.h"

namespace zen::viewer {

QString fromLatin1(const std::string& text);
std::string toLatin1(const QString& text);
QString fromPath(const std::string& path);
std::string toPath(const QString& path);

class QtFileDialog final : public core::FileDialog {
 public:
  explicit QtFileDialog(QWidget* owner) : m_owner(owner) {}
  bool showOpen() override { return show(false); }
  bool showSave() override { return show(true); }
  // "Desc (*.a)|*.a|Other|*.b;*.c" as Qt name filters ("Desc (*.a)", "Other (*.b *.c)").
  static QStringList nameFilters(const std::string& filter);

 private:
  bool show(bool save);
  QWidget* m_owner;
};

class QtMessageBoxes final : public core::MessageBoxes {
 public:
  explicit QtMessageBoxes(QWidget* owner) : m_owner(owner) {}
  bool askYesNo(const std::string& text, const std::string& title) override;
  void show(const std::string& text, const std::string& title, core::MessageIcon icon) override;

 private:
  QWidget* m_owner;
};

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
