#include "core/printable_text.h"

#include <gtest/gtest.h>

namespace zen::core {
namespace {

TEST(PrintableText, EscapesControlCharactersOnly) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"rose.btm", "rose.btm"},
      {"", ""},
      {"caf\xE9 ~!", "caf\xE9 ~!"},  // bytes above 0x7F stay: Latin-1 names print as they are
      {"a\nb", "a\\x0Ab"},
      {"\x1B[2J", "\\x1B[2J"},
      {std::string("x\0y", 3), "x\\x00y"},
      {"\x7F\x1F\x20", "\\x7F\\x1F "},
      {"\r\n", "\\x0D\\x0A"},
  };
  for (const Case& c : cases) EXPECT_EQ(printableText(c.in), c.out) << testing::PrintToString(c.in);
}

}  // namespace
}  // namespace zen::core
