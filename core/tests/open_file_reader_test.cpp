#include "core/open_file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "testsupport/temp_dir.h"

namespace zen::core {
namespace {

using testsupport::TempDir;

std::string readAll(std::FILE* stream) {
  std::string got;
  char block[7];  // small, so that a read spans several calls
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, stream)) > 0;) got.append(block, n);
  return got;
}

// Readers made from one descriptor read the file that was opened, though its
// name now belongs to another, each from a position of its own.
TEST(OpenFileReader, ReadsTheOpenedFileAtItsOwnPosition) {
  TempDir dir;
  testsupport::writeText(dir / "game.pak", "the archive that was opened");
  const int fd = ::open((dir / "game.pak").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  testsupport::replaceFile(dir / "game.pak", {'n', 'e', 'w'});

  StdioFile first = readerOfOpenFile(fd), second = readerOfOpenFile(fd);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(std::fseek(first.get(), 4, SEEK_SET), 0);
  EXPECT_EQ(readAll(first.get()), "archive that was opened");
  EXPECT_EQ(readAll(second.get()), "the archive that was opened");
  ASSERT_EQ(std::fseek(second.get(), -6, SEEK_END), 0);
  EXPECT_EQ(readAll(second.get()), "opened");
  ASSERT_EQ(std::fseek(second.get(), -3, SEEK_CUR), 0);
  EXPECT_EQ(std::ftell(second.get()), 24);
  EXPECT_NE(std::fseek(second.get(), -100, SEEK_CUR), 0);

  // Closing a reader leaves the descriptor to its owner.
  first.reset();
  char c = 0;
  EXPECT_EQ(::pread(fd, &c, 1, 0), 1);
  EXPECT_EQ(c, 't');
  ::close(fd);
  EXPECT_FALSE(readerOfOpenFile(-1));
}

}  // namespace
}  // namespace zen::core
