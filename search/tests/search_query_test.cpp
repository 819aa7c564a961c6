/*
 * Checks how search text becomes bytes. Text gives one byte per character, hex takes pairs of
 * digits separated by optional whitespace, and bad or empty input gives no bytes and an error.
 */
#include "search/search_query.h"

#include <gtest/gtest.h>

namespace zen::search {
namespace {

struct BytesCase {
  std::string text;
  bool hex;
  std::vector<std::uint8_t> bytes;  // empty: an error is expected
};

TEST(SearchBytes, TextIsLatin1AndHexIsWholePairs) {
  const std::vector<BytesCase> cases = {
      {"qn", false, {'q', 'n'}},
      {"caf\xE9 ", false, {'c', 'a', 'f', 0xE9, ' '}},
      {"71 6E 00 00", true, {0x71, 0x6E, 0x00, 0x00}},
      {"716e0000", true, {0x71, 0x6E, 0x00, 0x00}},
      {"  ff\tA0 ", true, {0xFF, 0xA0}},
      {"7 1", true, {}},   // a pair split by a space
      {"716", true, {}},   // a stray digit
      {"0x71", true, {}},  // not a hex digit
      {"", false, {}},
      {"   ", true, {}},
  };
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedBytes parsed = parseSearchBytes(c.text, c.hex);
    EXPECT_EQ(parsed.bytes, c.bytes);
    // ok() must hold exactly when bytes came out; on a mismatch the error text is printed.
    EXPECT_EQ(parsed.ok(), !c.bytes.empty()) << parsed.error;
  }
}

TEST(SearchBytes, ErrorsSayWhereAndTooLongIsRefused) {
  // '6' is the fourth character counting from 1, and "6G" is not a pair of hex digits, so the
  // error points there.
  EXPECT_EQ(parseSearchBytes("71 6G", true).error, "character 4 does not start a pair of hex digits");
  EXPECT_EQ(parseSearchBytes("", false).error, "no bytes to find");
  // kMaxSearchBytes is an inclusive limit: that many bytes pass, and one more is refused.
  EXPECT_TRUE(parseSearchBytes(std::string(kMaxSearchBytes, 'a'), false).ok());
  EXPECT_FALSE(parseSearchBytes(std::string(kMaxSearchBytes + 1, 'a'), false).ok());
}

}  // namespace
}  // namespace zen::search
