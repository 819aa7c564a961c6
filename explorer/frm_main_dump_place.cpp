// Where the dump is: the status bar names the offsets of the page shown and
// the size of the file or member dumped; Go to offset (Ctrl+G) shows the
// page that holds the byte asked for and marks the byte, in the hex and the
// character column, until another file or member is chosen.

#include <QAction>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>

#include "dump/binary_dump.h"
#include "dump/dump_layout.h"
#include "dump/dump_position.h"
#include "explorer/frm_main.h"
#include "explorer/qt_ports.h"

namespace zen::explorer {

void frmMain::createDumpPlace() {
  m_dumpPosition = new QLabel(statusBar());
  m_dumpPosition->setObjectName("dumpPosition");
  m_dumpPosition->setAccessibleName("Dump position");
  m_dumpPosition->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  m_dumpPosition->hide();
  statusBar()->addPermanentWidget(m_dumpPosition);
  // Every page shown sets the pane's text; the bar shows while a dump does.
  connect(m_tReport, &QPlainTextEdit::textChanged, this, &frmMain::showDumpPlace);

  m_goToOffset = new QAction("&Go to offset ...", this);
  m_goToOffset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  m_goToOffset->setShortcutContext(Qt::WindowShortcut);
  addAction(m_goToOffset);
  if (QMenu* edit = menuBar()->findChild<QMenu*>("mnuEdit")) edit->addAction(m_goToOffset);
  connect(m_goToOffset, &QAction::triggered, this, &frmMain::goToOffsetCommand);
}

bool frmMain::dumpShown() { return !m_oVScroll->isHidden() && binFile().IsOpen(); }

void frmMain::showDumpPlace() {
  if (!m_dumpPosition) return;
  const bool shown = dumpShown();
  m_dumpPosition->setVisible(shown);
  if (!shown) return;
  dump::CBINFile& dump = binFile();
  m_dumpPosition->setText(QString::fromUtf8(dump::positionText(dump.PageStart(), dump.Size())));
  // The marked byte, where the page shown holds it.
  QList<QTextEdit::ExtraSelection> marks;
  if (m_markedOffset && *m_markedOffset / dump::kPageSize == dump.PageStart() / dump::kPageSize) {
    const dump::BytePlace place = dump::bytePlace(static_cast<int>(*m_markedOffset % dump::kPageSize));
    const QTextBlock line = m_tReport->document()->findBlockByNumber(place.line);
    for (auto [column, length] : {std::pair{place.hexColumn, 2}, std::pair{place.charColumn, 1}}) {
      if (!line.isValid() || column + length > line.length()) continue;
      QTextEdit::ExtraSelection mark;
      mark.cursor = QTextCursor(line);
      mark.cursor.setPosition(line.position() + column);
      mark.cursor.setPosition(line.position() + column + length, QTextCursor::KeepAnchor);
      mark.format.setBackground(palette().highlight());
      mark.format.setForeground(palette().highlightedText());
      marks << mark;
    }
  }
  m_tReport->setExtraSelections(marks);
}

void frmMain::forgetDumpMark() { m_markedOffset.reset(); }

void frmMain::goToOffsetCommand() {
  if (!dumpShown()) return;
  dump::CBINFile& dump = binFile();
  const QString asked = m_askOffset ? m_askOffset()
                                    : QInputDialog::getText(this, "Go to offset",
                                                            "Offset: 0x1F40, 8000, +0x100 (from the marked byte), -16 or end");
  if (asked.trimmed().isEmpty()) return;
  const dump::OffsetAnswer answer =
      dump::parseOffset(asked.toStdString(), m_markedOffset.value_or(dump.PageStart()), dump.Size());
  if (!answer.offset) {
    m_messages->show(answer.problem, "Go to offset", core::MessageIcon::Warning);
    return;
  }
  m_markedOffset = answer.offset;
  dump.GoTo(*answer.offset);
  showDumpPlace();
}

}  // namespace zen::explorer
