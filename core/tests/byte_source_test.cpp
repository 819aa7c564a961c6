/*
 * Checks that FileSource reads at any offset into a caller's buffer, returning how many bytes the
 * file gave and zeroing the rest of the buffer, and that neither a missing path nor a folder
 * opens.
 */
#include "core/byte_source.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

#include "testsupport/temp_dir.h"

namespace zen::core {
namespace {

using ::testing::ElementsAre;

TEST(FileSource, ReadsAtAnyOffsetAndPadsWithZeros) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "f", {1, 2, 3, 4, 5});
  FileSource file(dir / "f");
  ASSERT_TRUE(file.isOpen());
  EXPECT_EQ(file.size(), 5u);
  std::array<std::uint8_t, 4> into{};
  // Offset 3 of five bytes leaves two, so the count is 2.
  EXPECT_EQ(file.read(3, into), 2u);
  EXPECT_THAT(into, ElementsAre(4, 5, 0, 0));
  EXPECT_EQ(file.read(0, into), 4u);
  EXPECT_THAT(into, ElementsAre(1, 2, 3, 4));
  EXPECT_EQ(file.read(4, into), 1u);  // straight on from the last read
  EXPECT_THAT(into, ElementsAre(5, 0, 0, 0));
  EXPECT_EQ(file.read(99, into), 0u);
  EXPECT_THAT(into, ElementsAre(0, 0, 0, 0));
  EXPECT_FALSE(FileSource(dir / "missing").isOpen());
  EXPECT_FALSE(FileSource(dir.path()).isOpen());
}

}  // namespace
}  // namespace zen::core
