#pragma once
// Qt adapters of the small ports: the report pane (`tReport`), its page
// scroll bar (`oVScroll`), the one shared file dialog and the message boxes.
// Texts cross between the ports and Qt as Latin-1, one byte one character;
// paths cross as the file system's own bytes.

#include <QPlainTextEdit>
#include <QScrollBar>

#include "core/ports/dialogs.h"
#include "core/ports/report_pane.h"
#include "core/ports/scroll_bar.h"

namespace zen::explorer {

QString fromLatin1(const std::string& text);
std::string toLatin1(const QString& text);
QString fromPath(const std::string& path);
std::string toPath(const QString& path);

// Line breaks are CR LF in the port and one paragraph break in the widget.
class QtReportPane final : public core::ReportPane {
 public:
  explicit QtReportPane(QPlainTextEdit& edit) : m_edit(edit) {}
  void setText(std::string text) override;
  std::string text() const override;

 private:
  QPlainTextEdit& m_edit;
};

class QtScrollBar final : public core::ScrollBar {
 public:
  explicit QtScrollBar(QScrollBar& bar);
  int value() const override { return m_bar.value(); }
  void setValue(int value) override { m_bar.setValue(value); }  // the bar keeps it in range
  int maximum() const override { return m_bar.maximum(); }
  void setMaximum(int maximum) override { m_bar.setMaximum(std::max(maximum, 0)); }
  void setOnChange(std::function<void()> onChange) override { m_onChange = std::move(onChange); }

 private:
  QScrollBar& m_bar;
  std::function<void()> m_onChange;
};

// The shared file dialog: a QFileDialog made for each use from the settings,
// which stay as they were left until the next use changes them.
class QtFileDialog final : public core::FileDialog {
 public:
  explicit QtFileDialog(QWidget* owner) : m_owner(owner) {}
  bool showOpen() override { return show(false); }
  bool showSave() override { return show(true); }

  // "Desc|*.a;*.b|All|*.*" as Qt name filters ("Desc (*.a *.b)", "All (*)").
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

}  // namespace zen::explorer
