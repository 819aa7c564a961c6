#include "core/name_pattern.h"

#include <algorithm>

namespace zen::core {
namespace {

bool sameFolded(char folded, char c) { return folded == foldLatin1(c); }

// Whether the whole of `name` matches `pattern` (folded): '*' takes any run
// of bytes, '?' any one byte. After a '*' a mismatch resumes one byte
// further from it, so the work is at most the product of the two lengths.
bool wildcardMatches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t starAt = std::string_view::npos, resumeAt = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || sameFolded(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

char foldLatin1(char c) {
  const auto u = static_cast<unsigned char>(c);
  if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) return static_cast<char>(u + 0x20);
  return c;
}

NamePattern::NamePattern(std::string_view text) : m_folded(text) {
  std::transform(m_folded.begin(), m_folded.end(), m_folded.begin(), foldLatin1);
  m_wildcard = m_folded.find_first_of("*?") != std::string::npos;
}

bool NamePattern::matches(std::string_view name) const {
  if (m_folded.empty()) return true;
  if (m_wildcard) return wildcardMatches(m_folded, name);
  return std::search(name.begin(), name.end(), m_folded.begin(), m_folded.end(),
                     [](char c, char folded) { return foldLatin1(c) == folded; }) != name.end();
}

}  // namespace zen::core
