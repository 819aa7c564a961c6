/*
 * Builds the breadcrumb row. setChain tears down every widget of the previous chain. It then adds
 * a button for each earlier name, each emitting partChosen with its depth, separated by "›"
 * labels, and a plain label for the last name, the archive listed.
 */
#include "explorer/archive_path_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace zen::explorer {

ArchivePathBar::ArchivePathBar(QWidget* parent) : QWidget(parent), m_layout(new QHBoxLayout(this)) {
  setObjectName("archivePathBar");
  setAccessibleName("Archive path");
  m_layout->setContentsMargins(2, 1, 2, 1);
  m_layout->setSpacing(2);
}

void ArchivePathBar::setChain(const QStringList& names) {
  m_chain = names;
  // takeAt only removes the layout item, so its widget is deleted explicitly; without that, the
  // old buttons would stay as children of the bar.
  while (QLayoutItem* item = m_layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (int depth = 0; depth < names.size(); ++depth) {
    if (depth > 0) m_layout->addWidget(new QLabel("\u203A", this));
    if (depth + 1 == names.size()) {  // the archive listed: no way to go
      auto* here = new QLabel(names[depth], this);
      here->setTextFormat(Qt::PlainText);  // a member's name is never markup
      here->setObjectName("archivePathHere");
      m_layout->addWidget(here);
      break;
    }
    auto* up = new QToolButton(this);
    up->setObjectName(QString("archivePathPart%1").arg(depth));
    up->setText(names[depth]);
    up->setAccessibleName("Back to " + names[depth]);
    up->setAutoRaise(true);
    up->setFocusPolicy(Qt::TabFocus);
    connect(up, &QToolButton::clicked, this, [this, depth] { emit partChosen(depth); });
    m_layout->addWidget(up);
  }
  // The stretch keeps the parts packed to the left.
  m_layout->addStretch(1);
  setAccessibleDescription(text());
}

}  // namespace zen::explorer
