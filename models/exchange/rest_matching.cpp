#include "models/exchange/rest_matching.h"

#include <algorithm>
#include <utility>

namespace zen::models {

namespace {

using Corners = std::array<std::int64_t, 3>;

// The same triangle whatever corner it starts at.
Corners turnedToLowest(Corners c) {
  std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
  return c;
}

// The same corners whichever way they wind.
Corners sorted(Corners c) {
  std::sort(c.begin(), c.end());
  return c;
}

// Exported items by a key, each handed out once, those of one key in their
// order: a sorted list and, per key, where its next candidate lies.
template <typename Key>
class FirstUnused {
 public:
  void add(const Key& key, std::size_t item) { m_entries.push_back({key, item}); }
  void seal() {
    std::sort(m_entries.begin(), m_entries.end());
    m_next.assign(m_entries.size(), 0);
  }
  // The first item of `key` that `taken` does not hold, now taken; -1 when none is left.
  std::int64_t take(const Key& key, std::vector<bool>& taken) {
    const auto first = std::lower_bound(m_entries.begin(), m_entries.end(), std::pair<Key, std::size_t>{key, 0});
    if (first == m_entries.end() || first->first != key) return -1;
    const std::size_t group = static_cast<std::size_t>(first - m_entries.begin());
    std::size_t& at = m_next[group];
    if (at < group) at = group;
    while (at < m_entries.size() && m_entries[at].first == key && taken[m_entries[at].second]) ++at;
    if (at == m_entries.size() || m_entries[at].first != key) return -1;
    const std::size_t item = m_entries[at++].second;
    taken[item] = true;
    return static_cast<std::int64_t>(item);
  }

 private:
  std::vector<std::pair<Key, std::size_t>> m_entries;
  std::vector<std::size_t> m_next;  // at a key's first entry: its next candidate
};

}  // namespace

std::vector<std::int64_t> vertexNumbersByPosition(std::span<const Bits3> positions, std::span<const Bits3> exported) {
  std::vector<std::int64_t> numbers(positions.size(), -1);
  std::vector<bool> given(exported.size(), false);
  // At its own place first: a file that kept the order gets it back exactly.
  for (std::size_t k = 0; k < positions.size() && k < exported.size(); ++k)
    if (positions[k] == exported[k]) numbers[k] = static_cast<std::int64_t>(k), given[k] = true;
  FirstUnused<Bits3> byPosition;
  for (std::size_t n = 0; n < exported.size(); ++n)
    if (!given[n]) byPosition.add(exported[n], n);
  byPosition.seal();
  bool inPlace = true;  // every vertex found by its position stands at its own place
  bool anyFound = false;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    if (numbers[k] < 0) numbers[k] = byPosition.take(positions[k], given);
    if (numbers[k] >= 0) {
      anyFound = true;
      inPlace = inPlace && numbers[k] == static_cast<std::int64_t>(k);
    }
  }
  // The order is the exported one wherever it can be checked: a vertex that
  // moved is the one of its place.
  if (anyFound && inPlace)
    for (std::size_t k = 0; k < positions.size() && k < exported.size(); ++k)
      if (numbers[k] < 0 && !given[k]) numbers[k] = static_cast<std::int64_t>(k), given[k] = true;
  return numbers;
}

PolygonFields polygonFieldsByCorners(std::span<const std::array<std::int64_t, 3>> triangles,
                                     std::span<const std::array<std::int16_t, 3>> corners,
                                     std::span<const std::int16_t> fields) {
  FirstUnused<Corners> byTurn, bySet;
  for (std::size_t p = 0; p < corners.size() && p < fields.size(); ++p) {
    const Corners c{corners[p][0], corners[p][1], corners[p][2]};
    byTurn.add(turnedToLowest(c), p);
    bySet.add(sorted(c), p);
  }
  byTurn.seal();
  bySet.seal();
  std::vector<bool> taken(corners.size(), false);
  const auto known = [](const Corners& c) { return c[0] >= 0 && c[1] >= 0 && c[2] >= 0; };

  PolygonFields out;
  out.fields.assign(triangles.size(), 0);
  std::vector<std::int64_t> match(triangles.size(), -1);
  // The same winding first, so that two faces on one set of corners keep theirs.
  for (std::size_t t = 0; t < triangles.size(); ++t)
    if (known(triangles[t])) match[t] = byTurn.take(turnedToLowest(triangles[t]), taken);
  for (std::size_t t = 0; t < triangles.size(); ++t)
    if (match[t] < 0 && known(triangles[t])) match[t] = bySet.take(sorted(triangles[t]), taken);
  for (std::size_t t = 0; t < triangles.size(); ++t) {
    if (match[t] >= 0)
      out.fields[t] = fields[static_cast<std::size_t>(match[t])];
    else
      ++out.unmatched;
  }
  return out;
}

}  // namespace zen::models
