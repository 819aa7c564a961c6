#include "tools/arcex/member_filter.h"

namespace zen::arcex {

namespace {
constexpr std::size_t kComparedExtension = 3;
}

MemberFilter::MemberFilter(std::string_view filter) {
  if (filter == "*.*") {
    m_kind = Kind::All;
  } else if (filter.starts_with("*.")) {
    m_kind = Kind::Extension;
    m_text = filter.substr(2);
  } else {
    m_kind = Kind::Name;
    m_text = filter;
  }
}

bool MemberFilter::selects(std::string_view memberName) const {
  switch (m_kind) {
    case Kind::All: return true;
    case Kind::Name: return memberName == m_text;
    case Kind::Extension:
      // Only the first three characters of the extension count; a shorter
      // one selects nothing, nor does it select names shorter than three.
      return m_text.size() >= kComparedExtension && memberName.size() >= kComparedExtension &&
             memberName.substr(memberName.size() - kComparedExtension) == std::string_view(m_text).substr(0, kComparedExtension);
  }
  return false;
}

}  // namespace zen::arcex
