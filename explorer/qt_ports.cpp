/*
 * Converts report text between the port's Latin-1 CR LF form and the widget, and passes the scroll
 * bar's value changes to the port's callback.
 */
#include "explorer/qt_ports.h"


namespace zen::explorer {

void QtReportPane::setText(std::string text) { m_edit.setPlainText(fromLatin1(text)); }

std::string QtReportPane::text() const {
  QString t = m_edit.toPlainText();
  t.replace('\n', "\r\n");
  return toLatin1(t);
}

QtScrollBar::QtScrollBar(QScrollBar& bar) : m_bar(bar) {
  m_bar.setMinimum(0);
  QObject::connect(&m_bar, &QScrollBar::valueChanged, [this] {
    if (m_onChange) m_onChange();
  });
}

}  // namespace zen::explorer
