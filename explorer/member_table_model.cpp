/*
 * Keeps the member rows in arrival order and derives two index vectors from them: m_sorted holds
 * every arrival number, stably sorted by the sort column's text, and m_order holds those of
 * m_sorted that the filter passes, mapping display positions to rows. Changes to rows, the filter,
 * or the categories under a category filter are wrapped in a model reset. A sort change is a
 * layout change that moves persistent indexes to their rows' new positions. sortRows always ends
 * in applyFilter, so m_order is rebuilt whenever m_sorted is. Cells reach their row through rowAt
 * and its change through change().
 */
#include "explorer/member_table_model.h"

#include <QFont>
#include <QMimeData>
#include <algorithm>
#include <numeric>
#include <set>

#include "qtports/qt_text.h"

namespace zen::explorer {

namespace {

constexpr int kColumns = 5;
const char* const kHeaders[kColumns] = {"File Name", "Packed Size", "Original Size", "Extension", "Change"};
// Returned by change() for rows that have no entry, so callers always get a reference to a live
// object.
const RowChange kUnchanged;

}  // namespace

const RowChange& MemberTableModel::change(int row) const {
  // m_changes may be empty or shorter than the rows; the unsigned cast also sends a negative row
  // to kUnchanged.
  return static_cast<std::size_t>(row) < m_changes.size() ? m_changes[static_cast<std::size_t>(row)] : kUnchanged;
}

namespace {

// Column 0 is the row's own text and columns 1 to 3 map to subItems 0 to 2 (column 2 reads
// subItems[1]); column 4 comes from the change, not the row.
const std::string& columnText(const core::MemberRow& row, const RowChange& change, int column) {
  if (column == 4) return change.text;
  return column == 0 ? row.text : row.subItems[static_cast<std::size_t>(column - 1)];
}

// What a cell shows: the size columns' numbers without the spaces that
// right-align them in the row's text (the column aligns them itself).
QString shownText(const core::MemberRow& row, const RowChange& change, int column) {
  const std::string& text = columnText(row, change, column);
  if (!MemberTableModel::isSizeColumn(column)) return qtports::fromLatin1(text);  // member names are Latin-1 bytes
  // find_first_not_of gives npos for an empty or all-space text; the min turns that into size(),
  // so substr returns an empty string instead of throwing. For example "   120" shows as "120".
  return qtports::fromLatin1(text.substr(std::min(text.find_first_not_of(' '), text.size())));
}

}  // namespace

int MemberTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int MemberTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant MemberTableModel::data(const QModelIndex& index, int role) const {
  // index.row() is a display position, bounded by m_order rather than m_rows.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const int arrival = rowAt(index.row());
  const core::MemberRow& row = m_rows[static_cast<std::size_t>(arrival)];
  const RowChange& changed = change(arrival);
  if (role == Qt::DisplayRole) return shownText(row, changed, index.column());
  // A screen reader hears the change with the name, not only in its column.
  if (role == Qt::AccessibleTextRole) {
    QString text = shownText(row, changed, index.column());
    // Only the name cell carries the change text, so each row's change is heard once.
    if (index.column() == 0 && !changed.text.empty()) text += ", " + QString::fromStdString(changed.text);
    return text;
  }
  if (role == Qt::FontRole && !changed.text.empty()) return changedFont(changed);
  if (role == Qt::TextAlignmentRole && isSizeColumn(index.column()))
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

QFont MemberTableModel::changedFont(const RowChange& change) {
  QFont font;
  font.setItalic(true);
  font.setStrikeOut(change.removed);
  return font;
}

QVariant MemberTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns) return kHeaders[section];
  return {};
}

Qt::ItemFlags MemberTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  // Rows become draggable only once setDragData has given a maker.
  if (index.isValid() && m_dragData) flags |= Qt::ItemIsDragEnabled;
  return flags;
}

QStringList MemberTableModel::mimeTypes() const { return {"text/uri-list"}; }

QMimeData* MemberTableModel::mimeData(const QModelIndexList& indexes) const {
  if (!m_dragData) return nullptr;
  std::set<int> rows;  // each row once, whatever columns the view names
  for (const QModelIndex& i : indexes)
    if (i.isValid() && i.row() < rowCount()) rows.insert(rowAt(i.row()));
  if (rows.empty()) return nullptr;
  // The maker receives arrival numbers in ascending order, not display positions.
  return m_dragData(std::vector<int>(rows.begin(), rows.end()));
}

void MemberTableModel::clear() {
  beginResetModel();
  m_rows.clear();
  m_changes.clear();
  m_sorted.clear();
  m_order.clear();
  m_categories.clear();
  // Bumping the version on each row change lets a caller comparing rowsVersion see that arrival
  // numbers it kept may name other rows.
  ++m_rowsVersion;
  endResetModel();
}

void MemberTableModel::setRows(std::vector<core::MemberRow> rows, std::vector<RowChange> changes) {
  beginResetModel();
  m_rows = std::move(rows);
  m_changes = std::move(changes);
  // Pads or trims the changes to one per row, so change() and the sort can index them by arrival
  // number.
  m_changes.resize(m_rows.size());
  m_categories.clear();  // the rows are others now: their categories are found again
  ++m_rowsVersion;
  sortRows();
  endResetModel();
}

void MemberTableModel::addRows(std::vector<core::MemberRow> rows) {
  if (rows.empty()) return;
  beginResetModel();
  m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  // The old categories no longer cover all rows, so they are dropped and hasCategories turns false
  // until setCategories runs again.
  m_categories.clear();
  ++m_rowsVersion;
  sortRows();
  endResetModel();
}

void MemberTableModel::setFilter(MemberFilter filter) {
  beginResetModel();
  m_filter = std::move(filter);
  applyFilter();
  endResetModel();
}

void MemberTableModel::setCategories(std::vector<core::FileCategory> categories) {
  // Only a category filter depends on categories; without one the shown rows cannot change, so no
  // reset is signalled.
  const bool showsOthers = m_filter.category.has_value();
  if (showsOthers) beginResetModel();
  m_categories = std::move(categories);
  if (showsOthers) {
    applyFilter();
    endResetModel();
  }
}

bool MemberTableModel::passes(int row) const {
  const auto r = static_cast<std::size_t>(row);
  if (m_filter.nothing) return false;
  // A row beyond the categories vector fails a category filter.
  if (m_filter.category && (r >= m_categories.size() || m_categories[r] != *m_filter.category)) return false;
  return m_filter.name.matches(m_rows[r].text);
}

void MemberTableModel::applyFilter() {
  if (!m_filter.active()) {
    m_order = m_sorted;
    return;
  }
  m_order.clear();
  for (int row : m_sorted)
    if (passes(row)) m_order.push_back(row);
}

int MemberTableModel::positionOf(int row) const {
  // Linear search; gives -1 for a row the filter hides.
  const auto it = std::find(m_order.begin(), m_order.end(), row);
  return it == m_order.end() ? -1 : static_cast<int>(it - m_order.begin());
}

void MemberTableModel::setSortState(core::SortState state) {
  // Column -1 is accepted and means arrival order, since sortRows skips sorting for a negative
  // column.
  if (state.column < -1 || state.column >= kColumns) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<int> rowsBefore;
  rowsBefore.reserve(static_cast<std::size_t>(before.size()));
  // Persistent indexes are turned into arrival numbers before the sort, because their display
  // positions lose meaning after it.
  for (const QModelIndex& i : before) rowsBefore.push_back(rowAt(i.row()));
  m_sort = state;
  sortRows();
  // Selections and the current row follow their rows to the new positions.
  std::vector<int> positions(m_rows.size(), -1);
  // Inverts m_order; rows the filter hides keep -1.
  for (std::size_t p = 0; p < m_order.size(); ++p) positions[static_cast<std::size_t>(m_order[p])] = static_cast<int>(p);
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype i = 0; i < before.size(); ++i)
    after.push_back(index(positions[static_cast<std::size_t>(rowsBefore[static_cast<std::size_t>(i)])], before[i].column()));
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void MemberTableModel::sortRows() {
  m_sorted.resize(m_rows.size());
  // Starts from arrival order, so column -1 leaves rows as they arrived and stable_sort keeps
  // equal texts in that order.
  std::iota(m_sorted.begin(), m_sorted.end(), 0);
  const int column = m_sort.column;
  if (column >= 0) {
    const bool ascending = m_sort.order == core::SortOrder::Ascending;
    std::stable_sort(m_sorted.begin(), m_sorted.end(), [&](int a, int b) {
      const std::string& ka = columnText(m_rows[static_cast<std::size_t>(a)], change(a), column);
      const std::string& kb = columnText(m_rows[static_cast<std::size_t>(b)], change(b), column);
      // std::string compares byte by byte, so size texts padded to one width sort as numbers: "
      // 9" comes before " 10" because a space is below a digit.
      return ascending ? ka < kb : kb < ka;
    });
  }
  applyFilter();
}

}  // namespace zen::explorer
