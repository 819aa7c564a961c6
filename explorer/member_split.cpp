#include "explorer/member_split.h"

#include <QApplication>
#include <QSettings>

namespace zen::explorer {
namespace {

constexpr const char* kSizesKey = "Window/MemberSplit";

QSettings userSettings() { return QSettings(QSettings::UserScope, "Tessary", "ZentharRipper"); }

}  // namespace

MemberSplit::MemberSplit(QWidget* list, QWidget* preview, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), m_list(list), m_preview(preview) {
  setObjectName("memberSplit");
  setAccessibleName("Members and preview");
  setChildrenCollapsible(false);
  hide();
  connect(this, &QSplitter::splitterMoved, this, [this] { userSettings().setValue(kSizesKey, saveState()); });
}

// Moving a widget to another parent takes the keyboard from it: the list
// gets it back, so that the arrow keys go on moving through the members.
void MemberSplit::open() {
  if (m_open) return;
  m_open = true;
  const bool listHadKeyboard = m_list->hasFocus() || m_list->isAncestorOf(QApplication::focusWidget());
  addWidget(m_list);
  addWidget(m_preview);
  setStretchFactor(0, 1);  // half and half until the user moves the splitter
  setStretchFactor(1, 1);
  const QByteArray sizes = userSettings().value(kSizesKey).toByteArray();
  if (!sizes.isEmpty()) restoreState(sizes);
  m_list->show();
  m_preview->show();
  show();
  raise();
  if (listHadKeyboard) m_list->setFocus(Qt::OtherFocusReason);
}

void MemberSplit::close() {
  if (!m_open) return;
  m_open = false;
  const bool listHadKeyboard = m_list->hasFocus() || m_list->isAncestorOf(QApplication::focusWidget());
  hide();
  m_list->setParent(parentWidget());
  m_preview->setParent(parentWidget());
  m_list->show();
  m_preview->hide();
  if (listHadKeyboard) m_list->setFocus(Qt::OtherFocusReason);
}

}  // namespace zen::explorer
