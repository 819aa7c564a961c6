#pragma once
// Member list port: the report-style list in which the archive handler shows
// an archive's members. Rows carry a text, three sub-items and a numeric tag.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zen::core {

struct MemberRow {
  std::string text;
  std::array<std::string, 3> subItems;
  std::int32_t tag = 0;
};

class MemberList {
 public:
  virtual ~MemberList() = default;

  virtual void clear() = 0;
  virtual void add(MemberRow row) = 0;
  virtual int count() const = 0;
  virtual const MemberRow& row(int index) const = 0;
  // Indices of the selected rows, in display order; empty when none is selected.
  virtual std::vector<int> selectedRows() const = 0;
};

}  // namespace zen::core
