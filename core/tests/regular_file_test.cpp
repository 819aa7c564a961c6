/*
 * Tests of openRegularFile: a file, or a symlink to one, opens read-only, blocking and
 * close-on-exec, and its size is reported; a folder, a FIFO, a missing path and a device are
 * refused with -1 and errno set, and the size out-parameter is left alone.
 */
#include "core/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "testsupport/temp_dir.h"

namespace zen::core {
namespace {

namespace fs = std::filesystem;

TEST(RegularFile, OpensAFileOrALinkToOneWithItsSizeAndBlockingReads) {
  testsupport::TempDir dir;
  testsupport::writeText(dir / "file", "seven b");
  fs::create_symlink(dir / "file", dir / "link");
  for (const char* name : {"file", "link"}) {
    SCOPED_TRACE(name);
    std::uint64_t size = 0;
    const int fd = openRegularFile(dir / name, &size);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(size, 7u);
    // Masking with O_NONBLOCK | O_ACCMODE checks two things at once: the descriptor is read-only,
    // and it is not left in non-blocking mode.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & (O_NONBLOCK | O_ACCMODE), O_RDONLY);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(fd);
  }
}

TEST(RegularFile, RefusesWhatIsNoRegularFileWithoutBlocking) {
  testsupport::TempDir dir;
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::pair<const char*, int> cases[] = {{"folder", EISDIR}, {"fifo", EINVAL}, {"missing", ENOENT}};
  for (const auto& [name, error] : cases) {
    SCOPED_TRACE(name);
    // 99 is a sentinel, so the test can see that a failing call never writes the size.
    std::uint64_t size = 99;
    errno = 0;
    EXPECT_EQ(openRegularFile(dir / name, &size), -1);
    EXPECT_EQ(errno, error);
    EXPECT_EQ(size, 99u);  // untouched on failure
  }
  // A character device is no regular file either and is refused with EINVAL; the size argument can
  // be left out.
  EXPECT_EQ(openRegularFile("/dev/null"), -1);
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace
}  // namespace zen::core
