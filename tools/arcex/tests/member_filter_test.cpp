#include "tools/arcex/member_filter.h"

#include <gtest/gtest.h>

namespace zen::arcex {
namespace {

TEST(MemberFilter, Forms) {
  struct Case {
    const char* filter;
    const char* name;
    bool selected;
  };
  const Case cases[] = {
      {"*.*", "anything", true},     {"*.*", "", true},
      {"*.btm", "rose.btm", true},   {"*.btm", "rose.BTM", false},  {"*.btm", "xbtm", true},
      {"*.btm", "btm", true},        // a name of exactly three characters
      {"*.btmx", "rose.btm", true},  // only the first three characters of the extension count
      {"*.bt", "rose.bt", false},    {"*.", "a.", false},           {"*.btm", "tm", false},
      {"NOEXT", "NOEXT", true},      {"NOEXT", "noext", false},     {"rose.btm", "rose.btmx", false},
      {"*.averyveryverylongext", "x.ave", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MemberFilter(c.filter).selects(c.name), c.selected) << c.filter << " " << c.name;
}

}  // namespace
}  // namespace zen::arcex
