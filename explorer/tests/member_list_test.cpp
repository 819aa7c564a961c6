#include <gtest/gtest.h>

#include <QHeaderView>
#include <QFont>
#include <QItemSelectionModel>
#include <QStyleOptionViewItem>

#include "archive/pak_file.h"
#include "explorer/qt_member_list.h"

namespace zen::explorer {
namespace {

core::MemberRow member(const char* name, const char* packed, const char* ext) {
  return {name, {packed, packed, ext}, 0};
}

std::vector<std::string> shownNames(const QtMemberList& list) {
  std::vector<std::string> names;
  for (int p = 0; p < list.count(); ++p) names.push_back(list.displayedRow(p).text);
  return names;
}

TEST(MemberList, SortsStablyByColumnAndKeepsTheSortForNewRows) {
  QtMemberList list;
  EXPECT_EQ(list.sortState(), (core::SortState{0, core::SortOrder::Ascending}));
  list.addRows({member("c.btm", "  30", "btm"), member("a.msh", " 200", "msh"), member("b.btm", "  30", "btm")});
  EXPECT_EQ(shownNames(list), (std::vector<std::string>{"a.msh", "b.btm", "c.btm"}));
  list.setSortState({1, core::SortOrder::Descending});
  EXPECT_EQ(shownNames(list), (std::vector<std::string>{"a.msh", "c.btm", "b.btm"}));  // equal sizes keep arrival order
  list.clear();
  list.addRows({member("x", "1", ""), member("y", "2", "")});
  EXPECT_EQ(list.sortState(), (core::SortState{1, core::SortOrder::Descending}));
  EXPECT_EQ(shownNames(list), (std::vector<std::string>{"y", "x"}));
  EXPECT_EQ(list.row(0).text, "x");  // rows keep their arrival numbers
}

TEST(MemberList, SelectionsNameRowsInArrivalOrderAndSurviveSorting) {
  QtMemberList list;
  list.addRows({member("b", "1", ""), member("a", "2", ""), member("c", "3", "")});
  // Shown a, b, c: select "a" (row 1) and "c" (row 2).
  auto* selection = list.selectionModel();
  for (int position : {0, 2})
    selection->select(list.model()->index(position, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_EQ(list.selectedRows(), (std::vector<int>{1, 2}));
  list.setSortState({0, core::SortOrder::Descending});  // c, b, a
  EXPECT_EQ(shownNames(list), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(list.selectedRows(), (std::vector<int>{2, 1}));  // display order, the same two rows
  EXPECT_TRUE(selection->isRowSelected(0, {}));
  EXPECT_FALSE(selection->isRowSelected(1, {}));
  EXPECT_TRUE(selection->isRowSelected(2, {}));
}

TEST(MemberList, ShowsLatin1NamesAndTheFiveColumns) {
  QtMemberList list;
  list.addRows({{"caf\xE9.txt", {"   5", "   9", "txt"}, 77}});
  const QAbstractItemModel* m = list.model();
  EXPECT_EQ(m->columnCount(), 5);
  EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "File Name");
  EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString(), "Extension");
  EXPECT_EQ(m->headerData(4, Qt::Horizontal).toString(), "Change");
  EXPECT_EQ(m->index(0, 0).data().toString(), QString::fromUtf8("caf\u00e9.txt"));
  EXPECT_EQ(m->index(0, 2).data().toString(), "9") << "the column aligns the number, not its text's spaces";
  EXPECT_EQ(list.row(0).tag, 77);
  EXPECT_FALSE(list.header()->isSortIndicatorShown());
}

// Replacing the rows with an edit's keeps the cursor and the selection on the
// same rows by arrival number, and shows each row's change: in its column,
// in the font, and in what a screen reader hears.
TEST(MemberList, ReplacedRowsKeepTheCursorAndShowTheirChanges) {
  QtMemberList list;
  list.addRows({member("b", "1", ""), member("a", "2", ""), member("c", "3", "")});
  list.setCurrentRow(2);  // "c", shown last
  list.replaceRows({member("b", "1", ""), member("a2", "2", ""), member("c", "3", ""), member("d", "", "")},
                   {{}, {"renamed", false}, {"deleted", true}, {"new", false}});
  EXPECT_EQ(shownNames(list), (std::vector<std::string>{"a2", "b", "c", "d"}));
  EXPECT_EQ(list.currentRow(), 2);
  EXPECT_EQ(list.selectedRows(), (std::vector<int>{2}));
  const QAbstractItemModel* m = list.model();
  EXPECT_EQ(m->index(0, 4).data().toString(), "renamed");
  EXPECT_EQ(m->index(0, 0).data(Qt::AccessibleTextRole).toString(), "a2, renamed");
  EXPECT_EQ(m->index(1, 0).data(Qt::AccessibleTextRole).toString(), "b");
  EXPECT_FALSE(m->index(1, 0).data(Qt::FontRole).isValid());
  const QFont deleted = m->index(2, 0).data(Qt::FontRole).value<QFont>();
  EXPECT_TRUE(deleted.italic() && deleted.strikeOut());
  list.setSortState({4, core::SortOrder::Ascending});  // by change: unchanged first
  EXPECT_EQ(shownNames(list), (std::vector<std::string>{"b", "c", "d", "a2"}));
  list.clear();
  list.addRows({member("x", "1", "")});
  EXPECT_EQ(m->index(0, 4).data().toString(), "");  // a new archive has no changes
}

// The size columns are as wide as the largest number of the archive needs,
// wherever its row is, in the list's font (a large one here), so no size is
// cut; a new archive starts again from the columns' own widths.
TEST(MemberList, SizeColumnsFitTheLargestNumber) {
  QtMemberList list;
  QFont large = list.font();
  large.setPointSize(20);
  list.setFont(large);
  list.resize(600, 200);
  // The cell's width as the list draws it, text and margins.
  auto needed = [&](int position, int column) {
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.font = list.font();
    return list.itemDelegate()->sizeHint(option, list.model()->index(position, column)).width();
  };
  std::vector<core::MemberRow> rows;
  for (int i = 0; i < 3000; ++i) rows.push_back(member(("m" + std::to_string(10000 + i)).c_str(), "      12", ""));
  rows.back().subItems[0] = archive::sizeColumnText(386'639'104);  // the last row, far below the view
  rows.back().subItems[1] = archive::sizeColumnText(-2'147'483'647);
  list.addRows(rows);
  for (int column : {1, 2})
    EXPECT_GE(list.header()->sectionSize(column), needed(2999, column)) << "column " << column;
  // Changed rows are drawn in italics: the widest number still fits.
  std::vector<RowChange> changes(rows.size());
  rows[5].subItems[1] = archive::sizeColumnText(2'147'483'647);
  changes[5] = {"replaced", false};
  list.replaceRows(rows, changes);
  EXPECT_GE(list.header()->sectionSize(2), needed(list.table().positionOf(5), 2));
  // Small numbers again: the columns' own widths.
  const int own = QtMemberList().header()->sectionSize(1);
  list.setFont(QtMemberList().font());
  list.clear();
  list.addRows({member("a", "  1", "")});
  EXPECT_EQ(list.header()->sectionSize(1), own);
}

}  // namespace
}  // namespace zen::explorer
