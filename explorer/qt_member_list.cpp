#include "explorer/qt_member_list.h"

#include <QDropEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyleOptionViewItem>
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
  for (int c = 0; c < m_model.columnCount(); ++c) header()->resizeSection(c, ownWidth(c));
  setAccessibleName("Archive members");
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::CopyAction);
}

// "File Name" about 1.7 inch, the others an inch each (96 pixels to the
// inch), or as wide as the column's title needs in the font in use.
int QtMemberList::ownWidth(int column) const {
  return std::max(toPixels(column ? 1440 : 2450), header()->sectionSizeHint(column));
}

// Only the longest numbers can be the widest (a "-" may be narrower than a
// digit): those are measured, in the font each row is drawn in, and the
// widest is sized by the list's own delegate, margins included.
void QtMemberList::fitSizeColumns() {
  const QFont plain = font();
  for (int column = 0; column < m_model.columnCount(); ++column) {
    const int shown = m_model.shownCount();
    if (!MemberTableModel::isSizeColumn(column) || shown == 0) continue;
    qsizetype longest = 0;
    for (int position = 0; position < shown; ++position)
      longest = std::max(longest, m_model.index(position, column).data().toString().size());
    int widestPosition = -1, widest = -1;
    for (int position = 0; position < shown; ++position) {
      const QModelIndex index = m_model.index(position, column);
      const QString text = index.data().toString();
      if (text.size() + 1 < longest) continue;
      const RowChange& change = m_model.change(m_model.rowAt(position));
      const QFont drawn = change.text.empty() ? plain : MemberTableModel::changedFont(change).resolve(plain);
      const int width = QFontMetrics(drawn).horizontalAdvance(text);
      if (width > widest) {
        widest = width;
        widestPosition = position;
      }
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int needed = itemDelegate()->sizeHint(option, m_model.index(widestPosition, column)).width();
    if (needed > header()->sectionSize(column)) header()->resizeSection(column, needed);
  }
}

namespace {

// The local files a drag from another program carries; none for a drag
// from the list itself (a member dropped back is no new file).
QStringList droppedFiles(const QDropEvent* event, const QWidget* list) {
  QStringList paths;
  if (event->source() == list || !event->mimeData()->hasUrls()) return paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  return paths;
}

}  // namespace

void QtMemberList::dragEnterEvent(QDragEnterEvent* event) {
  if (droppedFiles(event, this).isEmpty()) return QTreeView::dragEnterEvent(event);
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void QtMemberList::dragMoveEvent(QDragMoveEvent* event) {
  if (droppedFiles(event, this).isEmpty()) return QTreeView::dragMoveEvent(event);
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void QtMemberList::dropEvent(QDropEvent* event) {
  const QStringList paths = droppedFiles(event, this);
  if (paths.isEmpty()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  emit filesDropped(paths);
}

void QtMemberList::replaceRows(std::vector<core::MemberRow> rows, std::vector<RowChange> changes) {
  keepingSelection([&] { m_model.setRows(std::move(rows), std::move(changes)); });
  fitSizeColumns();
}

void QtMemberList::setFilter(MemberFilter filter) {
  keepingSelection([&] { m_model.setFilter(std::move(filter)); });
}

void QtMemberList::setCategories(std::vector<core::FileCategory> categories) {
  keepingSelection([&] { m_model.setCategories(std::move(categories)); });
}

// The current row and the selected ones stay so, by arrival number, where
// they are still shown.
void QtMemberList::keepingSelection(const std::function<void()>& change) {
  const int current = currentRow();
  const std::vector<int> selected = selectedRows();
  change();
  QItemSelection selection;
  for (int row : selected)
    if (const int position = row < count() ? m_model.positionOf(row) : -1; position >= 0)
      selection.select(m_model.index(position, 0), m_model.index(position, m_model.columnCount() - 1));
  if (const int position = current >= 0 && current < count() ? m_model.positionOf(current) : -1; position >= 0)
    selectionModel()->setCurrentIndex(m_model.index(position, 0), QItemSelectionModel::NoUpdate);
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void QtMemberList::setCurrentRow(int row) {
  if (row < 0 || row >= count() || m_model.positionOf(row) < 0) return;
  const QModelIndex index = m_model.index(m_model.positionOf(row), 0);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
}

int QtMemberList::currentRow() const {
  const QModelIndex current = currentIndex();
  return current.isValid() && current.row() < count() ? m_model.rowAt(current.row()) : -1;
}

// A new archive starts from the columns' own widths.
void QtMemberList::clear() {
  m_model.clear();
  for (int column = 0; column < m_model.columnCount(); ++column)
    if (MemberTableModel::isSizeColumn(column)) header()->resizeSection(column, ownWidth(column));
}

void QtMemberList::addRows(std::vector<core::MemberRow> rows) {
  m_model.addRows(std::move(rows));
  fitSizeColumns();
}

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
