#pragma once
// Which members an arcex command applies to: "*.*" (all), "*." followed by
// an extension (the last three characters of the name must equal the
// extension's first three), or one exact member name. Comparisons are
// case-sensitive.

#include <string>
#include <string_view>

namespace zen::arcex {

class MemberFilter {
 public:
  explicit MemberFilter(std::string_view filter);
  bool selects(std::string_view memberName) const;

 private:
  enum class Kind { All, Extension, Name } m_kind;
  std::string m_text;  // the extension or the name
};

}  // namespace zen::arcex
