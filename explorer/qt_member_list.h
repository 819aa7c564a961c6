#pragma once
// The archive member list (`oListView`): a report-style view of the member
// table, the MemberList the archive handler fills and reads its selection
// from. Rows arrive in bulk; selections are answered as rows in order of
// arrival, whatever order the user sorted the view into. Files dropped on it
// from outside are handed on (filesDropped); rows dragged out carry what the
// model's drag data makes of them. The size columns widen to show the
// largest number whole.

#include <QTreeView>
#include <functional>

#include "core/ports/member_list.h"
#include "explorer/member_table_model.h"

namespace zen::explorer {

class QtMemberList final : public QTreeView, public core::MemberList {
  Q_OBJECT
 public:
  explicit QtMemberList(QWidget* parent = nullptr);

  void clear() override;
  void addRows(std::vector<core::MemberRow> rows) override;
  int count() const override { return static_cast<int>(m_model.rows().size()); }
  const core::MemberRow& row(int index) const override { return m_model.rows().at(static_cast<std::size_t>(index)); }
  std::vector<int> selectedRows() const override;
  core::SortState sortState() const override { return m_model.sortState(); }
  void setSortState(core::SortState state) override { m_model.setSortState(state); }

  MemberTableModel& table() { return m_model; }
  const MemberTableModel& table() const { return m_model; }
  // Puts `rows` in place of all rows (MemberTableModel::setRows), keeping the
  // current row and the selection by arrival number.
  void replaceRows(std::vector<core::MemberRow> rows, std::vector<RowChange> changes);
  // Shows only the rows `filter` lets through, and the rows' categories it
  // may ask for (MemberTableModel), keeping the current row and the
  // selection where they are still shown.
  void setFilter(MemberFilter filter);
  void setCategories(std::vector<core::FileCategory> categories);
  // Makes row `row` (by arrival number) the current and only selected one
  // (nothing, when the filter hides it).
  void setCurrentRow(int row);
  // The current row by arrival number; -1 when none.
  int currentRow() const;
  // The row shown at display position `position`, for tests and keyboard users.
  const core::MemberRow& displayedRow(int position) const { return row(m_model.rowAt(position)); }

 signals:
  // Enter typed in the list (a double-click comes as doubleClicked).
  void enterPressed();
  // Local files dropped on the list from another program.
  void filesDropped(const QStringList& paths);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  int ownWidth(int column) const;
  void keepingSelection(const std::function<void()>& change);
  // Widens the size columns to the widest number they hold.
  void fitSizeColumns();

  MemberTableModel m_model;
};

}  // namespace zen::explorer
