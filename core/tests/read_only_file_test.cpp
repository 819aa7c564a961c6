/*
 * Tests of ReadOnlyFile: reads at offsets beyond 4 GiB in a sparse file, including a read cut
 * short at the end and an empty one past it, and refusal of a FIFO, a folder and a missing path
 * with an errno code, leaving the object closed.
 */
#include "core/read_only_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>

#include "testsupport/temp_dir.h"
#include "testsupport/unavailable.h"

namespace zen::core {
namespace {

using testsupport::makeSparseFile;
using testsupport::TempDir;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

TEST(ReadOnlyFile, ReadsAtOffsetsPast4GiBInASparseFile) {
  TempDir dir;
  const std::uint64_t size = 5 * kGiB + 3;
  if (!makeSparseFile(dir / "big", size, "xyz")) ZEN_SKIP_UNAVAILABLE("a sparse 5 GiB file in the temporary folder");
  ReadOnlyFile file;
  ASSERT_EQ(file.open(dir / "big"), 0);
  EXPECT_EQ(file.size(), size);
  std::array<std::uint8_t, 8> b;
  // Only five bytes remain from size - 5, so the read stops short: two zero bytes of the hole,
  // then the data that ends the file.
  EXPECT_EQ(file.read(size - 5, b), 5u);
  EXPECT_EQ(b, (std::array<std::uint8_t, 8>{0, 0, 'x', 'y', 'z', 0, 0, 0}));
  // A read that starts past the end answers 0 bytes rather than failing.
  EXPECT_EQ(file.read(size + 100, b), 0u);
}

TEST(ReadOnlyFile, RefusesWhatIsNoRegularFileWithoutBlocking) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ReadOnlyFile file;
  EXPECT_EQ(file.open(dir / "fifo"), EINVAL);
  EXPECT_EQ(file.open(dir.path()), EISDIR);
  EXPECT_EQ(file.open(dir / "missing"), ENOENT);
  EXPECT_FALSE(file.isOpen());
}

}  // namespace
}  // namespace zen::core
