/*
 * Tests `readAll` on a file holding zero, high and CR LF bytes, on a name with a doubled backslash
 * after a colon, and on a missing file, a folder and a FIFO, whose failures must come back as
 * their errno numbers.
 */
#include "dump/read_all.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "testsupport/temp_dir.h"

namespace zen::dump {
namespace {

using testsupport::Bytes;
using testsupport::TempDir;

TEST(DumpReadAll, WholeFilesAndErrorNumbers) {
  TempDir dir;
  const Bytes bytes = {'a', 0, 0xE9, '\r', '\n', 0xFF};
  testsupport::writeFile(dir / "x:\\name", bytes);
  // The name asked for has ":\\", which `readAll` collapses to the real file's ":\" and writes
  // back into `name`.
  std::string name = (dir / "x:\\\\name").string();
  EXPECT_EQ(readAll(name), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(name, (dir / "x:\\name").string());

  std::string missing = (dir / "missing.txt").string();
  EXPECT_EQ(readAll(missing), std::to_string(ENOENT));
  std::string folder = dir.path().string();
  EXPECT_EQ(readAll(folder), std::to_string(EISDIR));
  ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
  std::string fifo = (dir / "fifo.txt").string();
  // A FIFO is no regular file; the expected answer is EINVAL's number.
  EXPECT_EQ(readAll(fifo), std::to_string(EINVAL));
}

}  // namespace
}  // namespace zen::dump
