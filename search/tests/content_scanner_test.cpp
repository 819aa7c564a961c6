/*
 * Checks that a scanner fed a stream in blocks of any size reports the stream offset of the first
 * full match, however the blocks split the pattern.
 */
#include "search/content_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zen::search {
namespace {

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The stream `text` cut into blocks of `blockSize` and fed to a scanner.
std::optional<std::uint64_t> scan(const std::string& text, std::size_t blockSize, const std::string& pattern) {
  const std::vector<std::uint8_t> wanted = bytes(pattern);
  ContentScanner scanner(wanted);
  // Blocks are consecutive substrings and the last may be shorter. The loop stops early once feed
  // reports a match, so found() reads the offset of that match.
  for (std::size_t at = 0; at < text.size(); at += blockSize) {
    const std::vector<std::uint8_t> block = bytes(text.substr(at, blockSize));
    if (scanner.feed(block)) break;
  }
  return scanner.found();
}

TEST(ContentScanner, FindsTheFirstMatchWhereverTheBlocksCut) {
  const std::string text = "xxabcxxxxabcdxxabcdefxx";
  for (std::size_t blockSize : {1, 2, 3, 4, 5, 7, 100}) {
    SCOPED_TRACE(blockSize);
    // The "abc" at 2 is followed by "x", so the first full "abcd" starts at 9. With block size 1
    // it arrives over four separate feeds.
    EXPECT_EQ(scan(text, blockSize, "abcd"), 9u);
    EXPECT_EQ(scan(text, blockSize, "abcdef"), 15u);
    EXPECT_EQ(scan(text, blockSize, "x"), 0u);
    EXPECT_EQ(scan(text, blockSize, "fxx"), 20u);
    EXPECT_EQ(scan(text, blockSize, "abce"), std::nullopt);
    EXPECT_EQ(scan(text, blockSize, text + "x"), std::nullopt);
  }
}

}  // namespace
}  // namespace zen::search
