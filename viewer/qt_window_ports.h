#pragma once
// Qt forms of the ports the viewer window asks and reports through: the
// shared file dialog, message boxes, the folder dialog, the about box and
// the progress bar. Texts cross as Latin-1, paths as the file system's bytes.

#include <QElapsedTimer>
#include <QProgressBar>
#include <QStringList>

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

// The progress bar `oPB`. While a model loads, paint requests and timers are
// handled every few tens of milliseconds, so the window stays painted; input
// waits until the load is done (no command can start inside a load).
class QtProgress final : public ProgressPort {
 public:
  explicit QtProgress(QProgressBar& bar) : m_bar(bar) { m_sinceEvents.start(); }
  void setMaximum(int maximum) override { m_bar.setMaximum(maximum); }
  void setValue(int value) override;
  void wait() override;

 private:
  QProgressBar& m_bar;
  QElapsedTimer m_sinceEvents;
};

}  // namespace zen::viewer
