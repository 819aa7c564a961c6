#pragma once
// The rows of the archive member list as a table model: five text columns
// ("File Name", "Packed Size", "Original Size", "Extension", "Change": what
// an unsaved edit does to the member), rows kept in
// the order they were added, and a display order that follows the sort
// state. Sorting is a stable sort of the column's texts, compared byte by
// byte, so rows with equal texts keep their order of arrival.

#include <QAbstractTableModel>
#include <functional>
#include <string>
#include <vector>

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
  // The row (in order of arrival) shown at display position `position`, and back.
  int rowAt(int position) const { return m_order[static_cast<std::size_t>(position)]; }
  int positionOf(int row) const;

  // The packed and original size columns: numbers, right-aligned, shown
  // without the row text's leading spaces.
  static constexpr bool isSizeColumn(int column) { return column == 1 || column == 2; }
  // The font of a changed row (the default font otherwise).
  static QFont changedFont(const RowChange& change);

  core::SortState sortState() const { return m_sort; }
  void setSortState(core::SortState state);

 private:
  void sortRows();

  std::vector<core::MemberRow> m_rows;
  std::vector<RowChange> m_changes;  // parallel to m_rows, or empty when nothing changed
  std::function<QMimeData*(const std::vector<int>&)> m_dragData;
  std::vector<int> m_order;  // display position -> row
  core::SortState m_sort{0, core::SortOrder::Ascending};
};

}  // namespace zen::explorer
