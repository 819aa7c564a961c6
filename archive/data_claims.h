#pragma once
// The stretches of an archive that the members handled so far take up. An
// archive whose directory entries share data (many entries pointing at one
// large member) would otherwise be written out many times over: a small
// file that fills a disk. The caller refuses a member whose stretch overlaps
// another's, or passes over an alias of one already handled.

#include <cstdint>
#include <iterator>
#include <map>
#include <string>

namespace zen::archive {

class DataClaims {
 public:
  enum class Result {
    Claimed,      // the stretch was free, and is now taken
    Same,         // another member took exactly this stretch (an alias)
    Overlapping,  // another member took part of it
  };
  // Claims [start, end) for `name`; unless Claimed, `other` gets the name of
  // the member that took it first. An empty stretch overlaps nothing.
  Result claim(std::uint64_t start, std::uint64_t end, const std::string& name, std::string& other) {
    if (start >= end) return Result::Claimed;
    const auto after = m_claims.lower_bound(start);
    if (after != m_claims.end() && after->first < end) {
      other = after->second.name;
      return after->first == start && after->second.end == end ? Result::Same : Result::Overlapping;
    }
    if (after != m_claims.begin() && std::prev(after)->second.end > start) {
      other = std::prev(after)->second.name;
      return Result::Overlapping;
    }
    m_claims.emplace(start, Claim{end, name});
    return Result::Claimed;
  }

 private:
  struct Claim {
    std::uint64_t end;
    std::string name;
  };
  std::map<std::uint64_t, Claim> m_claims;  // by start
};

}  // namespace zen::archive
