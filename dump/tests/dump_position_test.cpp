/*
 * Tests the status bar text, the reading of typed offsets and the place of each byte in the page
 * text. Offset cases list the text, the marked offset, the file size and the expected byte, with
 * no byte meaning a problem must be given; the byte-place test checks `bytePlace` against the real
 * output of `pageText` for all 256 byte values.
 */
#include "dump/dump_position.h"

#include <gtest/gtest.h>

#include <numeric>
#include <sstream>
#include <vector>

#include "dump/dump_text.h"

namespace zen::dump {
namespace {

TEST(DumpPosition, SaysThePageShownAndTheFileSize) {
  EXPECT_EQ(positionText(0x100, 1021617), "0x00000100\u20130x000001FF of 1,021,617 bytes");
  EXPECT_EQ(positionText(0, 10), "0x00000000\u20130x00000009 of 10 bytes");  // a short last page
  // Offsets past 32 bits take a ninth digit; the last page holds a single byte.
  EXPECT_EQ(positionText(0x100000000ull, 0x100000001ull), "0x100000000\u20130x100000000 of 4,294,967,297 bytes");
  // An empty file has no page range, only its size.
  EXPECT_EQ(positionText(0, 0), "0 bytes");
  EXPECT_EQ(positionText(0, 1), "0x00000000\u20130x00000000 of 1 byte");
  EXPECT_EQ(groupedDecimal(999), "999");
  EXPECT_EQ(groupedDecimal(1000), "1,000");
}

TEST(DumpPosition, ReadsTheOffsetsAUserTypes) {
  struct Case {
    std::string text;
    std::uint64_t marked, size;
    std::optional<std::uint64_t> offset;
  };
  // The failing cases: before the start, at or past the end, a sum that wraps, no digits, letters
  // in a decimal, empty text, any offset in an empty file, and a number past 64 bits.
  const std::vector<Case> cases = {
      {"0x1F40", 0, 10000, 0x1F40},  {" 0X1f40 ", 0, 10000, 0x1F40}, {"1F40h", 0, 10000, 0x1F40},
      {"8000", 0, 10000, 8000},      {"+0x100", 0x200, 10000, 0x300}, {"+ 16", 0x200, 10000, 0x210},
      {"-16", 0x200, 10000, 0x1F0},  {"-0x201", 0x200, 10000, {}},    {"END", 5, 10000, 9999},
      {"10000", 0, 10000, {}},       {"9999", 0, 10000, 9999},        {"+0xFFFFFFFFFFFFFFFF", 1, 10000, {}},
      {"0x", 0, 10000, {}},          {"12ab", 0, 10000, {}},          {"", 0, 10000, {}},
      {"0", 0, 0, {}},               {"99999999999999999999999", 0, 10, {}},
  };
  for (const Case& c : cases) {
    const OffsetAnswer answer = parseOffset(c.text, c.marked, c.size);
    EXPECT_EQ(answer.offset, c.offset) << '"' << c.text << '"';
    EXPECT_EQ(answer.problem.empty(), c.offset.has_value()) << '"' << c.text << "\": " << answer.problem;
  }
  EXPECT_EQ(parseOffset("0x2000", 0, 4096).problem, "0x00002000 is past the end of the file (4,096 bytes)");
}

// Each byte's place names the digits and the character the page text shows for it.
TEST(DumpPosition, PlacesEachByteOfAPageInItsText) {
  std::vector<std::uint8_t> page(256);
  std::iota(page.begin(), page.end(), 0);
  std::vector<std::string> lines;
  std::istringstream in(pageText(page));
  // getline splits on LF only, so the CR ending each line but the last is cut off.
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find('\r')));
  ASSERT_EQ(lines.size(), 16u);
  for (int i = 0; i < 256; ++i) {
    const BytePlace place = bytePlace(i);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", i);
    EXPECT_EQ(lines[place.line].substr(place.hexColumn, 2), hex) << i;
    const char shown = lines[place.line][place.charColumn];
    // The expected character repeats the pane's drawable rule: above 32, no C1 control, no soft
    // hyphen.
    EXPECT_EQ(shown, i > 32 && !(i >= 0x80 && i <= 0x9F) && i != 0xAD ? static_cast<char>(i) : '.') << i;
  }
}

}  // namespace
}  // namespace zen::dump
