#include "explorer/qt_member_list.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <algorithm>

#include "explorer/window_layout.h"

namespace zen::explorer {

QtMemberList::QtMemberList(QWidget* parent) : QTreeView(parent), m_model(this) {
  setModel(&m_model);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);  // lets the view lay out a hundred thousand rows at once
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSortingEnabled(false);  // the window sorts on header clicks by its own rules
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(false);  // sorted by the first column, no arrow yet
  header()->setStretchLastSection(false);
  // "File Name" about 1.7 inch, the others an inch each (96 pixels to the
  // inch), or as wide as the column's title needs in the font in use.
  for (int c = 0; c < 4; ++c)
    header()->resizeSection(c, std::max(toPixels(c ? 1440 : 2450), header()->sectionSizeHint(c)));
  setAccessibleName("Archive members");
}

void QtMemberList::clear() {
  m_model.clear();
}

void QtMemberList::addRows(std::vector<core::MemberRow> rows) { m_model.addRows(std::move(rows)); }

std::vector<int> QtMemberList::selectedRows() const {
  std::vector<int> positions;
  for (const QModelIndex& i : selectionModel()->selectedRows()) positions.push_back(i.row());
  std::sort(positions.begin(), positions.end());
  std::vector<int> rows;
  rows.reserve(positions.size());
  for (int p : positions) rows.push_back(m_model.rowAt(p));
  return rows;
}

void QtMemberList::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit enterPressed();
    return;
  }
  QTreeView::keyPressEvent(event);
}

}  // namespace zen::explorer
