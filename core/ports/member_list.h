#pragma once
// Member list port: the report-style list in which the archive handler shows
// an archive's members. Rows carry a text, three sub-items and a numeric tag.
//
// Rows are numbered in the order they were added, whatever order the user
// sorted the view into: row(), and the indices selectedRows() answers, use
// that numbering, so a selection always names the row the user clicked.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zen::core {

struct MemberRow {
  std::string text;                     // Latin-1 bytes, one per character
  std::array<std::string, 3> subItems;  // the three further columns
  std::int32_t tag = 0;
  friend bool operator==(const MemberRow&, const MemberRow&) = default;
};

enum class SortOrder { Ascending, Descending };

// Which column (0 the row text, 1 to 3 the sub-items; -1 none) the view is
// sorted by, compared as text.
struct SortState {
  int column = -1;
  SortOrder order = SortOrder::Ascending;
  friend bool operator==(const SortState&, const SortState&) = default;
};

class MemberList {
 public:
  virtual ~MemberList() = default;

  virtual void clear() = 0;
  // Appends rows in one step (an archive may have a hundred thousand).
  virtual void addRows(std::vector<MemberRow> rows) = 0;
  void add(MemberRow row) { addRows({std::move(row)}); }
  virtual int count() const = 0;
  virtual const MemberRow& row(int index) const = 0;
  // Indices of the selected rows, in display order; empty when none is selected.
  virtual std::vector<int> selectedRows() const = 0;
  // The sort state stays across clear() and addRows(): new rows are shown sorted.
  virtual SortState sortState() const = 0;
  virtual void setSortState(SortState state) = 0;
};

}  // namespace zen::core
