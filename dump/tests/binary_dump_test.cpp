/*
 * Tests the dump's page arithmetic, page text and the `CBINFile` handler against real files in a
 * temporary folder. The handler tests use in-memory report pane and scroll bar fakes:
 * `report.sets` counts texts put into the pane, and setting the fake bar's value fires the change
 * notification that shows a page. Page text is checked whole against `pageText` or line by line
 * after splitting on CR LF.
 */
#include "dump/binary_dump.h"

#include <gtest/gtest.h>

#include <climits>

#include "dump/dump_layout.h"
#include "dump/dump_text.h"
#include "testsupport/port_fakes.h"
#include "testsupport/temp_dir.h"
#include "testsupport/unavailable.h"

namespace zen::dump {
namespace {

using testsupport::Bytes;
using testsupport::makeSparseFile;
using testsupport::TempDir;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// Sixteen three-space hex cells and the separator space; a blank line has no character column.
std::string blankLine() { return std::string(49, ' '); }

// Splits on CR LF; the piece after the last separator is kept, so a page gives 16 lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
    out.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  out.push_back(text.substr(start));
  return out;
}

// ---- page arithmetic ----

TEST(DumpLayout, LastPageOfEveryLengthIsReachable) {
  struct Case {
    std::uint64_t length, pages;
    int maximum;
  };
  // Each case gives a length, its page count and the bar maximum; the last two show the INT_MAX
  // cap at 2^31 pages.
  const Case cases[] = {
      {0, 0, 0},
      {1, 1, 0},
      {255, 1, 0},
      {256, 1, 0},
      {257, 2, 1},
      {256 * 32257 + 1, 32258, 32257},                     // past the old 32,256-page cap
      {4 * kGiB + 1, (4 * kGiB) / 256 + 1, 16777216},      // past 32-bit offsets
      {8 * kGiB, 33554432, 33554431},
      {512 * kGiB, std::uint64_t{1} << 31, INT_MAX},       // the last page the int position names
      {512 * kGiB + 1, (std::uint64_t{1} << 31) + 1, INT_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pageCount(c.length), c.pages) << c.length;
    EXPECT_EQ(scrollMaximum(c.length), c.maximum) << c.length;
  }
  // The product is formed in 64 bits, so the last reachable page lies past 4 GiB without wrapping.
  EXPECT_EQ(pageOffset(INT_MAX), std::uint64_t{INT_MAX} * 256);
  EXPECT_EQ(pageOffset(-5), 0u);
  EXPECT_EQ(bytesOnPage(256, 257), 1u);
  EXPECT_EQ(bytesOnPage(512, 257), 0u);
  EXPECT_EQ(bytesOnPage(0, 257), 256u);
}

// ---- page text ----

TEST(DumpText, SixteenLettersFillTheFirstLineAndLeaveFifteenBlankOnes) {
  Bytes letters;
  for (std::uint8_t b = 0x41; b <= 0x50; ++b) letters.push_back(b);
  const auto l = lines(pageText(letters));
  ASSERT_EQ(l.size(), 16u);
  EXPECT_EQ(l[0], "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP");
  for (int i = 1; i < 16; ++i) EXPECT_EQ(l[i], blankLine()) << i;
}

TEST(DumpText, CharactersAbove32ShowThemselvesOthersADot) {
  const Bytes bytes = {0x0A, 0x20, 0x21, 0x00, 0x7F, 0xE9, 0xFF};
  const auto l = lines(pageText(bytes));
  // Seven bytes take 21 characters, the nine missing cells 27 spaces, then the separator; 0x0A,
  // 0x20 and 0x00 show as dots.
  EXPECT_EQ(l[0], "0A 20 21 00 7F E9 FF " + std::string(27, ' ') + " ..!.\x7F\xE9\xFF");
  // C1 controls and the soft hyphen draw as nothing: dots too; their neighbours show.
  const Bytes latin1 = {0x7E, 0x80, 0x85, 0x9F, 0xA0, 0xAC, 0xAD, 0xAE};
  // Eight cells and eight blank ones fill the 48-character hex column; 0x80, 0x85, 0x9F and 0xAD
  // become dots while 0xA0, 0xAC and 0xAE show.
  EXPECT_EQ(lines(pageText(latin1))[0], "7E 80 85 9F A0 AC AD AE " + std::string(24, ' ') + " ~...\xA0\xAC.\xAE");
}

TEST(DumpText, EmptyAndFullPages) {
  const std::string empty = pageText({});
  EXPECT_EQ(lines(empty), std::vector<std::string>(16, blankLine()));
  // Sixteen 49-character blank lines and fifteen CR LF pairs: 814 characters.
  EXPECT_EQ(empty.size(), 16 * 49 + 15 * 2u);
  EXPECT_NE(empty.substr(empty.size() - 2), "\r\n");

  Bytes page(256);
  for (int i = 0; i < 256; ++i) page[i] = static_cast<std::uint8_t>(i);
  const auto l = lines(pageText(page));
  ASSERT_EQ(l.size(), 16u);
  // A full line is 48 hex characters, the separator and 16 characters: 65.
  for (const auto& line : l) EXPECT_EQ(line.size(), 65u);
  EXPECT_EQ(l[2], "20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F  .!\"#$%&'()*+,-./");
  EXPECT_EQ(l[15].substr(0, 6), "F0 F1 ");
}

// ---- the handler ----

struct DumpFixture : ::testing::Test {
  TempDir dir;
  testsupport::MemoryReportPane report;
  testsupport::MemoryScrollBar scroll;
  // Declared after the fakes, so the handler is destroyed first and detaches from a bar that still
  // exists.
  CBINFile dump{report, scroll};

  std::string file(const std::string& name, std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>('a' + i % 26);
    testsupport::writeFile(dir / name, bytes);
    return (dir / name).string();
  }
};

TEST_F(DumpFixture, LengthsAroundOnePage) {
  struct Case {
    std::size_t size;
    int maximum;
    bool fullPage;
    std::size_t shownOnLastPage;
  };
  // At 257 bytes page 0 is full, so Show answers true, and the last page, number 1, holds one
  // byte.
  for (const Case c : {Case{0, 0, false, 0}, {1, 0, false, 1}, {255, 0, false, 255}, {256, 0, true, 256},
                       {257, 1, true, 1}}) {
    SCOPED_TRACE(c.size);
    const std::string path = file("f" + std::to_string(c.size), c.size);
    ASSERT_TRUE(dump.Initialize(path, nullptr, nullptr));
    EXPECT_EQ(scroll.value(), 0);
    const int setsBefore = report.sets;
    EXPECT_EQ(dump.Show(nullptr), c.fullPage);
    EXPECT_EQ(report.sets, setsBefore + 1);  // one page, one text
    EXPECT_EQ(scroll.maximum(), c.maximum);

    // Setting the bar fires its notification, which shows the page through the handler.
    scroll.setValue(c.maximum);  // the bar's notification shows the last page
    Bytes expected(c.shownOnLastPage);
    for (std::size_t i = 0; i < expected.size(); ++i)
      expected[i] = static_cast<std::uint8_t>('a' + (pageOffset(c.maximum) + i) % 26);
    EXPECT_EQ(report.text(), pageText(expected));
  }
}

TEST_F(DumpFixture, ScrollPositionThreeStartsWithByte768) {
  Bytes bytes(1024);
  // Each byte holds its page number plus 0x30, so page 3 begins with 0x33.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i / 256 + 0x30);
  testsupport::writeFile(dir / "k", bytes);
  ASSERT_TRUE(dump.Initialize((dir / "k").string(), nullptr, nullptr));
  dump.Show(nullptr);
  scroll.setValue(3);
  EXPECT_EQ(report.text().substr(0, 3), "33 ");
  EXPECT_EQ(dump.Show(nullptr), true);
}

TEST_F(DumpFixture, ANewPathStartsAtPageZeroAndTheSamePathKeepsThePosition) {
  const std::string a = file("a", 1000), b = file("b", 600);
  ASSERT_TRUE(dump.Initialize(a, nullptr, nullptr));
  dump.Show(nullptr);
  scroll.setValue(3);
  const int sets = report.sets;
  // The same unchanged path answers true and leaves the bar at page 3.
  EXPECT_TRUE(dump.Initialize(a, nullptr, nullptr));
  EXPECT_EQ(scroll.value(), 3);
  ASSERT_TRUE(dump.Initialize(b, nullptr, nullptr));
  EXPECT_EQ(scroll.value(), 0);
  // Returning the bar to page 0 while switching files must not put any text into the pane.
  EXPECT_EQ(report.sets, sets);  // no page of the file being left is shown on the way
  dump.Show(nullptr);
  // 600 bytes fill three pages, numbered 0 to 2.
  EXPECT_EQ(scroll.maximum(), 2);
  // The first byte is 'a', 0x61.
  EXPECT_EQ(report.text().substr(0, 3), "61 ");
}

// A save over the dumped file puts a new file under its name: the same path
// then dumps the new file from its first page, not the old one still open.
TEST_F(DumpFixture, AFileSavedOverUnderTheSameNameIsDumpedAfresh) {
  const std::string a = file("a", 1000);
  ASSERT_TRUE(dump.Initialize(a, nullptr, nullptr));
  dump.Show(nullptr);
  scroll.setValue(3);
  testsupport::replaceFile(a, Bytes(600, 'z'));
  ASSERT_TRUE(dump.Initialize(a, nullptr, nullptr));
  EXPECT_EQ(scroll.value(), 0);
  dump.Show(nullptr);
  // The new content is all 'z', 0x7A, shown from page 0.
  EXPECT_EQ(report.text().substr(0, 3), "7A ");
  EXPECT_EQ(scroll.maximum(), 2);
}

TEST_F(DumpFixture, UnreadableFilesGiveNoDump) {
  EXPECT_FALSE(dump.Show(nullptr));
  EXPECT_FALSE(dump.Initialize((dir / "missing").string(), nullptr, nullptr));
  // A second try at the same missing path must fail too, not answer true as the file already
  // dumped.
  EXPECT_FALSE(dump.Initialize((dir / "missing").string(), nullptr, nullptr));  // still not there
  EXPECT_FALSE(dump.Show(nullptr));
  // A folder is no regular file and cannot be opened for dumping.
  EXPECT_FALSE(dump.Initialize(dir.path().string(), nullptr, nullptr));
  EXPECT_EQ(report.sets, 0);
  EXPECT_EQ(dump.Width(), -1);
  EXPECT_FALSE(dump.SaveAs());
}

TEST_F(DumpFixture, LastPageOfASparseFilePast4GiB) {
  const std::uint64_t size = 5 * kGiB + 100;
  // The test is skipped where the temporary folder cannot hold a sparse file of this size.
  if (!makeSparseFile(dir / "big", size, "THE END")) ZEN_SKIP_UNAVAILABLE("a sparse 5 GiB file in the temporary folder");
  ASSERT_TRUE(dump.Initialize((dir / "big").string(), nullptr, nullptr));
  EXPECT_TRUE(dump.Show(nullptr));
  ASSERT_EQ(scroll.maximum(), static_cast<int>(pageCount(size) - 1));
  scroll.setValue(scroll.maximum());
  // 100 bytes on the last page, the last seven of them "THE END".
  Bytes last(100);
  const std::string tail = "THE END";
  std::copy(tail.begin(), tail.end(), last.end() - 7);
  EXPECT_EQ(report.text(), pageText(last));
  EXPECT_EQ(lines(report.text())[6], "20 45 4E 44 " + std::string(36, ' ') + " .END");
}

TEST(DumpInformation, IsTheTextAfterTheLastDot) {
  TempDir dir;
  testsupport::writeFile(dir / "a.b.cAm", {1});
  testsupport::MemoryReportPane report;
  testsupport::MemoryScrollBar scroll;
  CBINFile dump(report, scroll);
  dump.Initialize((dir / "a.b.cAm").string(), nullptr, nullptr);
  EXPECT_EQ(dump.Information(), "cAm");
}

TEST(DumpLifetime, TheBarNoLongerCallsAnEndedHandler) {
  TempDir dir;
  testsupport::writeFile(dir / "f", Bytes(600));
  testsupport::MemoryReportPane report;
  testsupport::MemoryScrollBar scroll;
  {
    CBINFile dump(report, scroll);
    dump.Initialize((dir / "f").string(), nullptr, nullptr);
    dump.Show(nullptr);
  }
  const int sets = report.sets;
  // The handler was destroyed above, so moving the bar must not show a page.
  scroll.setValue(2);
  EXPECT_EQ(report.sets, sets);
}

}  // namespace
}  // namespace zen::dump
