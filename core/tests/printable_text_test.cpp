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
      {"caf\xE9 ~!", "caf\\xE9 ~!"},  // a Latin-1 letter is no UTF-8: escaped
      {"a\nb", "a\\x0Ab"},
      {"\x1B[2J", "\\x1B[2J"},
      {std::string("x\0y", 3), "x\\x00y"},
      {"\x7F\x1F\x20", "\\x7F\\x1F "},
      {"\r\n", "\\x0D\\x0A"},
  };
  for (const Case& c : cases) EXPECT_EQ(printableText(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(PrintableText, PassesPrintableUtf8AndEscapesC1ControlsAndInvalidBytes) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},  // é € 😀
      {"\xC2\xA0\xEF\xBF\xBD", "\xC2\xA0\xEF\xBF\xBD"},  // no-break space and the replacement character
      {"a\xC2\x9B" "2J", "a\\xC2\\x9B2J"},            // U+009B, the one-byte escape introducer
      {"\x9B" "2J\x85", "\\x9B2J\\x85"},              // C1 bytes on their own
      {"\xC0\xAF", "\\xC0\\xAF"},                     // an overlong "/"
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},         // the first surrogate
      {"\xED\xBF\xBF", "\\xED\\xBF\\xBF"},         // the last surrogate
      {"\xED\x9F\xBF", "\xED\x9F\xBF"},             // U+D7FF, just below them
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // beyond U+10FFFF
      {"\xE2\x82", "\\xE2\\x82"},                     // cut short at the end
      {"\xE2\x82x", "\\xE2\\x82x"},                   // cut short by an ASCII byte
      {"\xFF\xFE", "\\xFF\\xFE"},
  };
  for (const Case& c : cases) EXPECT_EQ(printableText(c.in), c.out) << testing::PrintToString(c.in);
}

}  // namespace
}  // namespace zen::core
