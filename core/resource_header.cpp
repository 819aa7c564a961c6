/*
 * Finds a class row by bisection over kClassTable, whose order the static_assert checks at compile
 * time.
 */
#include "core/resource_header.h"

#include <algorithm>
#include <iterator>

namespace zen::core {

static_assert(std::is_sorted(std::begin(kClassTable), std::end(kClassTable),
                             [](const ResourceClass& a, const ResourceClass& b) { return a.id < b.id; }),
              "the class table is searched by bisection and must stay sorted");

const ResourceClass* findClass(std::uint32_t id) {
  const auto it = std::lower_bound(std::begin(kClassTable), std::end(kClassTable), id,
                                   [](const ResourceClass& row, std::uint32_t key) { return row.id < key; });
  // lower_bound returns the first row not below id, so only an equal id is a match.
  return (it != std::end(kClassTable) && it->id == id) ? &*it : nullptr;
}

}  // namespace zen::core
