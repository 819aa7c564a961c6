#pragma once
// What a user types to find files or members by name: part of a name
// ("valley") or a wildcard pattern over the whole name ("*.btm", "val*",
// "map??.pak"), compared without regard to case. Names are the bytes as the
// explorer shows them, one Latin-1 character a byte; letters of Latin-1
// (A-Z, À-Þ but ×) match their small forms.

#include <string>
#include <string_view>

namespace zen::core {

class NamePattern {
 public:
  // `text` in Latin-1; empty matches every name.
  explicit NamePattern(std::string_view text = {});

  bool matches(std::string_view name) const;
  bool empty() const { return m_folded.empty(); }
  // Whether the text holds * or ?: it then matches whole names, else any part of one.
  bool isWildcard() const { return m_wildcard; }

 private:
  std::string m_folded;
  bool m_wildcard = false;
};

// The small form of a Latin-1 letter; any other byte as it is.
char foldLatin1(char c);

}  // namespace zen::core
