#pragma once
// The stretches of an archive that the members handled so far take up. An
// archive whose directory entries share data (many entries pointing at one
// large member) would otherwise be written out many times over: a small
// file that fills a disk. A member whose stretch overlaps another's is
// refused instead.

#include <cstdint>
#include <iterator>
#include <map>
#include <string>

namespace zen::archive {

class DataClaims {
 public:
  // Claims [start, end) for `name`; false, with the earlier member's name in
  // `other`, when that overlaps what another member took. An empty stretch
  // overlaps nothing.
  bool claim(std::uint64_t start, std::uint64_t end, const std::string& name, std::string& other) {
    if (start >= end) return true;
    const auto after = m_claims.lower_bound(start);
    if (after != m_claims.end() && after->first < end) return other = after->second.name, false;
    if (after != m_claims.begin() && std::prev(after)->second.end > start)
      return other = std::prev(after)->second.name, false;
    m_claims.emplace(start, Claim{end, name});
    return true;
  }

 private:
  struct Claim {
    std::uint64_t end;
    std::string name;
  };
  std::map<std::uint64_t, Claim> m_claims;  // by start
};

}  // namespace zen::archive
