#include "explorer/member_split.h"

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

void MemberSplit::open() {
  if (m_open) return;
  m_open = true;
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
}

void MemberSplit::close() {
  if (!m_open) return;
  m_open = false;
  hide();
  m_list->setParent(parentWidget());
  m_preview->setParent(parentWidget());
  m_list->show();
  m_preview->hide();
}

}  // namespace zen::explorer
