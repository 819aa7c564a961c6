/*
 * Turns the content field into the bytes to find, as hex pairs or byte for byte, and rejects
 * results that are empty or too long.
 */
#include "search/search_query.h"

namespace zen::search {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each pair must be two adjacent digits: "71 6E" gives 0x71 0x6E, while "7 1" fails at character
// 1, counted from 1.
ParsedBytes parseHex(std::string_view text) {
  ParsedBytes parsed;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    const int high = hexDigit(text[i]);
    const int low = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
    if (high < 0 || low < 0) {
      parsed.error = "character " + std::to_string(i + 1) + " does not start a pair of hex digits";
      return parsed;
    }
    parsed.bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    i += 2;
  }
  return parsed;
}

}  // namespace

ParsedBytes parseSearchBytes(std::string_view text, bool hex) {
  ParsedBytes parsed;
  if (hex)
    parsed = parseHex(text);
  else
    parsed.bytes.assign(text.begin(), text.end());
  // On every error the bytes are cleared, so a caller never gets a partial result.
  if (!parsed.ok()) {
    parsed.bytes.clear();
    return parsed;
  }
  if (parsed.bytes.empty())
    parsed.error = "no bytes to find";
  else if (parsed.bytes.size() > kMaxSearchBytes)
    parsed.error = "more than " + std::to_string(kMaxSearchBytes) + " bytes to find";
  if (!parsed.ok()) parsed.bytes.clear();
  return parsed;
}

}  // namespace zen::search
