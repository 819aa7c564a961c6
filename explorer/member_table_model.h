#pragma once
// The rows of the archive member list as a table model: five text columns
// ("File Name", "Packed Size", "Original Size", "Extension", "Change": what
// an unsaved edit does to the member), rows kept in
// the order they were added, and a display order that follows the sort
// state. Sorting is a stable sort of the column's texts, compared byte by
// byte, so rows with equal texts keep their order of arrival. A filter
// shows only the rows whose names match its pattern and, when it names a
// category, whose members are known to be of it; the others keep their
// arrival numbers but have no display position.

#include <QAbstractTableModel>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/file_category.h"
#include "core/name_pattern.h"
#include "core/ports/member_list.h"

class QFont;
class QMimeData;

namespace zen::explorer {

// What an unsaved edit does to a row: the text of the "Change" column
// ("replaced", "new", "renamed", "deleted", ...); changed rows are shown in
// italics, deleted ones struck through.
struct RowChange {
  std::string text;
  bool removed = false;
  friend bool operator==(const RowChange&, const RowChange&) = default;
};

// What the member list shows of its rows.
struct MemberFilter {
  core::NamePattern name;
  core::CategoryChoice category;
  bool nothing = false;  // lets no row through (a pattern no name can match)
  bool active() const { return !name.empty() || category.has_value() || nothing; }
};

class MemberTableModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

  void clear();
  void addRows(std::vector<core::MemberRow> rows);
  // Puts `rows` and their changes in place of all rows (arrival numbers are
  // the new vector's), sorted as before.
  void setRows(std::vector<core::MemberRow> rows, std::vector<RowChange> changes);
  const RowChange& change(int row) const;
  // Makes what dragging the rows (by arrival number) out of the list
  // carries; without it rows cannot be dragged.
  void setDragData(std::function<QMimeData*(const std::vector<int>& rows)> make) { m_dragData = std::move(make); }
  const std::vector<core::MemberRow>& rows() const { return m_rows; }
  // The row (in order of arrival) shown at display position `position`, and
  // back (-1 for a row the filter hides).
  int rowAt(int position) const { return m_order[static_cast<std::size_t>(position)]; }
  int positionOf(int row) const;

  // The filter, and each row's category (by arrival number; rows beyond the
  // vector's end are of no category yet, and a category filter hides them).
  void setFilter(MemberFilter filter);
  const MemberFilter& filter() const { return m_filter; }
  void setCategories(std::vector<core::FileCategory> categories);
  bool hasCategories() const { return m_categories.size() == m_rows.size(); }
  // Counts the times the rows were put in anew (cleared, added to, replaced).
  std::uint64_t rowsVersion() const { return m_rowsVersion; }
  // How many rows the filter lets through (all when there is none).
  int shownCount() const { return static_cast<int>(m_order.size()); }

  // The packed and original size columns: numbers, right-aligned, shown
  // without the row text's leading spaces.
  static constexpr bool isSizeColumn(int column) { return column == 1 || column == 2; }
  // The font of a changed row (the default font otherwise).
  static QFont changedFont(const RowChange& change);

  core::SortState sortState() const { return m_sort; }
  void setSortState(core::SortState state);

 private:
  void sortRows();
  // m_order from m_sorted, as the filter lets rows through.
  void applyFilter();
  bool passes(int row) const;

  std::vector<core::MemberRow> m_rows;
  std::vector<RowChange> m_changes;  // parallel to m_rows, or empty when nothing changed
  std::function<QMimeData*(const std::vector<int>&)> m_dragData;
  std::vector<int> m_sorted;  // every row, in the sorted order
  std::vector<int> m_order;   // display position -> row: those of m_sorted the filter lets through
  MemberFilter m_filter;
  std::vector<core::FileCategory> m_categories;
  std::uint64_t m_rowsVersion = 0;
  core::SortState m_sort{0, core::SortOrder::Ascending};
};

}  // namespace zen::explorer
