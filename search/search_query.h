#pragma once
// What a search looks for: a name (part of one or a wildcard pattern, as the
// member filter takes it), a class of file, and optionally a run of bytes in
// the decoded content. The content field is typed as text (each character
// one Latin-1 byte) or as hex ("71 6E 00 00").

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_category.h"
#include "core/name_pattern.h"

namespace zen::search {

// The longest run of bytes a search looks for.
inline constexpr std::size_t kMaxSearchBytes = 4096;

struct SearchQuery {
  core::NamePattern name;
  core::CategoryChoice category;
  std::optional<std::vector<std::uint8_t>> content;

  bool nameMatches(std::string_view itemName) const { return name.matches(itemName); }
  bool categoryMatches(core::FileCategory itemCategory) const { return !category || *category == itemCategory; }
};

struct ParsedBytes {
  std::vector<std::uint8_t> bytes;
  std::string error;  // empty when `bytes` holds the parsed bytes
  bool ok() const { return error.empty(); }
};

// The bytes the content field stands for. `hex`: pairs of hex digits, each
// pair whole, separated by optional spaces or tabs; otherwise `text` is
// taken byte for byte (Latin-1). Empty input, a stray digit, any other
// character or more than kMaxSearchBytes bytes give an error for the user.
ParsedBytes parseSearchBytes(std::string_view text, bool hex);

}  // namespace zen::search
