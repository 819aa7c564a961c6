/*
 * Stacks bars above the member list in one margin-less layout, where the list always stays the
 * last item.
 */
#include "explorer/member_pane.h"

#include <QVBoxLayout>

#include "explorer/qt_member_list.h"

namespace zen::explorer {

MemberPane::MemberPane(QtMemberList* list, QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this)) {
  setObjectName("memberPane");
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
  m_layout->addWidget(list, 1);
  // Focus given to the pane goes to the list.
  setFocusProxy(list);
}

void MemberPane::addBar(QWidget* bar) { m_layout->insertWidget(m_layout->count() - 1, bar); }

void MemberPane::addBarOnTop(QWidget* bar) { m_layout->insertWidget(0, bar); }

}  // namespace zen::explorer
