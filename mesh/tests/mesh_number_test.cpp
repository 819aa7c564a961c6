#include "mesh/mesh_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mesh/tests/locale_guard.h"

#if defined(__SANITIZE_ADDRESS__)
// glibc keeps the LOCPATH list of a generated locale for the life of the
// process; the leak checker should not count it against these tests.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }
#endif

namespace zen::mesh {
namespace {

TEST(MeshNumber, GeneralFormWithSevenSignificantDigits) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {1.0f, "1"},
      {-0.5f, "-0.5"},
      {12.34567f, "12.34567"},
      {2.5f, "2.5"},
      {0.1f, "0.1"},
      {1.2345678f, "1.234568"},     // rounded to 7 digits
      {1234567.8f, "1234568"},
      {123456.7f, "123456.7"},
      {9999999.0f, "9999999"},      // largest plain form
      {10000000.0f, "1E+07"},       // 8 digits: exponent form
      {1.5e8f, "1.5E+08"},
      {-2.5e-7f, "-2.5E-07"},
      {0.0001f, "0.0001"},          // smallest plain exponent
      {0.00001f, "1E-05"},
      {std::numeric_limits<float>::max(), "3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
      {-1.234567e-38f, "-1.234567E-38"},  // the longest texts: 13 characters
      {-0.0001234567f, "-0.0001234567"},
      {0.0f, "0"},
      {-0.0f, "0"},                 // no "-" on a value that is not below zero
  };
  for (const auto& c : cases) EXPECT_EQ(meshNumberText(c.value), c.text) << c.value;
}

TEST(MeshNumber, IgnoresTheLocale) {
  testing::CommaLocale comma;
  ASSERT_TRUE(comma.active()) << "no locale with a decimal comma could be set or generated (scripts/install-deps installs the locale sources)";
  char check[16];
  std::snprintf(check, sizeof check, "%.1f", 2.5);
  ASSERT_STREQ(check, "2,5");  // the locale is in force
  EXPECT_EQ(meshNumberText(2.5f), "2.5");
  EXPECT_EQ(meshNumberText(-1234.5f), "-1234.5");
  EXPECT_EQ(meshNumberText(1.5e8f), "1.5E+08");
}

}  // namespace
}  // namespace zen::mesh
