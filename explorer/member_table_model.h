#pragma once
// The rows of the archive member list as a table model: four text columns
// ("File Name", "Packed Size", "Original Size", "Extension"), rows kept in
// the order they were added, and a display order that follows the sort
// state. Sorting is a stable sort of the column's texts, compared byte by
// byte, so rows with equal texts keep their order of arrival.

#include <QAbstractTableModel>
#include <vector>

#include "core/ports/member_list.h"

namespace zen::explorer {

class MemberTableModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  void clear();
  void addRows(std::vector<core::MemberRow> rows);
  const std::vector<core::MemberRow>& rows() const { return m_rows; }
  // The row (in order of arrival) shown at display position `position`, and back.
  int rowAt(int position) const { return m_order[static_cast<std::size_t>(position)]; }
  int positionOf(int row) const;

  core::SortState sortState() const { return m_sort; }
  void setSortState(core::SortState state);

 private:
  void sortRows();

  std::vector<core::MemberRow> m_rows;
  std::vector<int> m_order;  // display position -> row
  core::SortState m_sort{0, core::SortOrder::Ascending};
};

}  // namespace zen::explorer
