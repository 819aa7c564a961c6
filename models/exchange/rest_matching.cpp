#include "models/exchange/rest_matching.h"

#include <algorithm>
#include <deque>
#include <map>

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

}  // namespace

std::vector<std::int64_t> vertexNumbersByPosition(std::span<const Bits3> positions, std::span<const Bits3> exported) {
  std::vector<std::int64_t> numbers(positions.size(), -1);
  std::vector<bool> given(exported.size(), false);
  // At its own place first: a file that kept the order gets it back exactly.
  for (std::size_t k = 0; k < positions.size() && k < exported.size(); ++k)
    if (positions[k] == exported[k]) numbers[k] = static_cast<std::int64_t>(k), given[k] = true;
  std::map<Bits3, std::deque<std::size_t>> byPosition;
  for (std::size_t n = 0; n < exported.size(); ++n)
    if (!given[n]) byPosition[exported[n]].push_back(n);
  bool inPlace = true;  // every vertex found by its position stands at its own place
  bool anyFound = false;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    if (numbers[k] < 0) {
      const auto it = byPosition.find(positions[k]);
      if (it != byPosition.end() && !it->second.empty()) {
        numbers[k] = static_cast<std::int64_t>(it->second.front());
        given[it->second.front()] = true;
        it->second.pop_front();
      }
    }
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
  std::map<Corners, std::deque<std::size_t>> byTurn, bySet;
  for (std::size_t p = 0; p < corners.size() && p < fields.size(); ++p) {
    const Corners c{corners[p][0], corners[p][1], corners[p][2]};
    byTurn[turnedToLowest(c)].push_back(p);
    bySet[sorted(c)].push_back(p);
  }
  std::vector<bool> taken(corners.size(), false);
  const auto take = [&](std::map<Corners, std::deque<std::size_t>>& index, const Corners& key) -> std::int64_t {
    const auto it = index.find(key);
    if (it == index.end()) return -1;
    while (!it->second.empty() && taken[it->second.front()]) it->second.pop_front();
    if (it->second.empty()) return -1;
    const std::size_t p = it->second.front();
    it->second.pop_front();
    taken[p] = true;
    return static_cast<std::int64_t>(p);
  };
  const auto known = [](const Corners& c) { return c[0] >= 0 && c[1] >= 0 && c[2] >= 0; };

  PolygonFields out;
  out.fields.assign(triangles.size(), 0);
  std::vector<std::int64_t> match(triangles.size(), -1);
  // The same winding first, so that two faces on one set of corners keep theirs.
  for (std::size_t t = 0; t < triangles.size(); ++t)
    if (known(triangles[t])) match[t] = take(byTurn, turnedToLowest(triangles[t]));
  for (std::size_t t = 0; t < triangles.size(); ++t)
    if (match[t] < 0 && known(triangles[t])) match[t] = take(bySet, sorted(triangles[t]));
  for (std::size_t t = 0; t < triangles.size(); ++t) {
    if (match[t] >= 0)
      out.fields[t] = fields[static_cast<std::size_t>(match[t])];
    else
      ++out.unmatched;
  }
  return out;
}

}  // namespace zen::models
