#pragma once
// Qt adapters of the explorer's small ports: the report pane (`tReport`)
// and its page scroll bar (`oVScroll`). The file dialog, the message boxes
// and the text and path conversions are the ones both windows share.

#include <QPlainTextEdit>
#include <QScrollBar>

#include "core/ports/report_pane.h"
#include "core/ports/scroll_bar.h"
#include "qtports/qt_dialogs.h"
#include "qtports/qt_text.h"

namespace zen::explorer {

using qtports::displayPath;
using qtports::fromLatin1;
using qtports::fromPath;
using qtports::QtFileDialog;
using qtports::QtMessageBoxes;
using qtports::toLatin1;
using qtports::toPath;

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

}  // namespace zen::explorer
