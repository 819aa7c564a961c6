/*
 * Checks writeWholeFile and OutputFile, which build the output in a temporary file in the
 * destination's folder and give it the name only on commit. The tests cover contents and
 * permissions, and links and fifos that are replaced rather than written through. They check that
 * a failure keeps the old file and gives the system's error text. No temporary file, known by its
 * .zt prefix, may be left by a discard, a failed call or an ending signal.
 */
#include "core/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <thread>
#include <filesystem>
#include <string>

#include "testsupport/temp_dir.h"

namespace zen::core {
namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::readText;
using testsupport::TempDir;

// Only the named files are in the folder: no temporary file was left behind.
std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  // Sorted so that a listing compares equal to a fixed list, whatever order the directory gives.
  std::sort(out.begin(), out.end());
  return out;
}

// Views the string's characters as bytes for writeWholeFile; `error`, when given, receives the
// failure text.
bool save(const fs::path& destination, const std::string& text, std::string* error = nullptr) {
  return writeWholeFile(destination, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                        error);
}

TEST(OutputFile, WritesANewFileWithThePlainPermissions) {
  TempDir dir;
  ASSERT_TRUE(save(dir / "out.txt", "hello"));
  EXPECT_EQ(readText(dir / "out.txt"), "hello");
  EXPECT_EQ(names(dir.path()), std::vector<std::string>{"out.txt"});
  // The umask can only be read by setting it, so it is set to 0 and put back; a new file should
  // get 0666 less the mask, 0644 under a mask of 022.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(fs::status(dir / "out.txt").permissions(), static_cast<fs::perms>(0666 & ~mask));
}

// Whatever already has the name is replaced as a name, never written through.
TEST(OutputFile, ReplacesLinksAndFifosWithoutTouchingWhatTheyName) {
  TempDir dir;
  testsupport::writeText(dir / "target", "precious");
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "target", dir / "to-file");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  fs::create_symlink(dir / "folder", dir / "to-folder");
  // Writing through this hard link would change target as well, which the check on target after
  // the loop would catch.
  fs::create_hard_link(dir / "target", dir / "hard");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const char* name : {"to-file", "dangling", "to-folder", "hard", "fifo"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(save(dir / name, "new"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name)));
    EXPECT_EQ(readText(dir / name), "new");
  }
  EXPECT_EQ(readText(dir / "target"), "precious");
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST(OutputFile, FailuresKeepTheOldFileAndSayWhy) {
  TempDir dir;
  fs::create_directory(dir / "taken");
  std::string error;
  EXPECT_FALSE(save(dir / "taken", "x", &error));
  EXPECT_EQ(error, systemErrorText(EISDIR));
  EXPECT_TRUE(fs::is_directory(dir / "taken"));

  EXPECT_FALSE(save(dir / "missing" / "x", "x", &error));
  EXPECT_EQ(error, systemErrorText(ENOENT));

  if (::geteuid() != 0) {  // root writes into read-only folders
    fs::create_directory(dir / "ro");
    testsupport::writeText(dir / "ro" / "old", "old");
    // Without write permission on the folder nothing new can be made there, so the save fails and
    // the old file must stay.
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(save(dir / "ro" / "old", "new", &error));
    EXPECT_EQ(error, systemErrorText(EACCES));
    fs::permissions(dir / "ro", fs::perms::owner_all);
    EXPECT_EQ(readText(dir / "ro" / "old"), "old");
  }
  for (const std::string& name : names(dir.path())) EXPECT_NE(name.rfind(".zt", 0), 0u) << name;
  if (fs::exists(dir / "ro")) {
    EXPECT_EQ(names(dir / "ro"), std::vector<std::string>{"old"});
  }
}

TEST(OutputFile, DiscardedOrDestroyedWithoutCommitLeavesNothing) {
  TempDir dir;
  testsupport::writeText(dir / "keep", "old");
  {
    OutputFile out(dir / "keep");
    ASSERT_TRUE(out.isOpen());
    // Leaving the block without commit must keep the old text and leave no other entry.
    ASSERT_TRUE(out.write(std::string_view("new and longer")));
  }
  EXPECT_EQ(readText(dir / "keep"), "old");
  EXPECT_EQ(names(dir.path()), std::vector<std::string>{"keep"});
}

TEST(OutputFile, BigAndSmallWritesArriveInOrder) {
  TempDir dir;
  OutputFile out(dir / "mix");
  std::string expected;
  // Pieces of a few bytes alternate with ones of tens or hundreds of kilobytes, one of them
  // exactly 256 KiB. Each piece is filled with 'a' + size % 26, so size 5 gives 'f'.
  for (std::size_t size : {1u, 70000u, 5u, 300000u, 2u, 262144u}) {
    std::string piece(size, static_cast<char>('a' + size % 26));
    ASSERT_TRUE(out.write(piece));
    expected += piece;
  }
  EXPECT_EQ(out.size(), expected.size());
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(readText(dir / "mix"), expected);
}

// Places known only later are written over what is there; a piece given up
// is cut off and writing goes on where it began.
TEST(OutputFile, WritesOverAndCutsWhatWasWritten) {
  TempDir dir;
  OutputFile out(dir / "patched");
  ASSERT_TRUE(out.write(std::string_view("head????")));
  ASSERT_TRUE(out.write(std::string(300000, 'x')));
  ASSERT_TRUE(out.truncate(8));
  EXPECT_EQ(out.size(), 8u);
  ASSERT_TRUE(out.write(std::string_view("tail")));
  const std::string size = "0012";
  ASSERT_TRUE(out.writeAt(4, std::span(reinterpret_cast<const std::uint8_t*>(size.data()), size.size())));
  // Four bytes at offset 10 would reach past the 12 bytes written so far, and this call is refused
  // with EINVAL.
  EXPECT_FALSE(out.writeAt(10, std::span(reinterpret_cast<const std::uint8_t*>(size.data()), size.size())));
  EXPECT_EQ(out.errorText(), systemErrorText(EINVAL));
  EXPECT_FALSE(out.commit(OutputFile::Sync::Yes));  // the failed call spoils the file
  EXPECT_FALSE(fs::exists(dir / "patched"));

  // The same writes without the failed call do commit, and the bytes at offset 4 replace the
  // question marks.
  OutputFile again(dir / "patched");
  ASSERT_TRUE(again.write(std::string_view("head????tail")));
  ASSERT_TRUE(again.writeAt(4, std::span(reinterpret_cast<const std::uint8_t*>(size.data()), size.size())));
  ASSERT_TRUE(again.commit(OutputFile::Sync::Yes));
  EXPECT_EQ(readText(dir / "patched"), "head0012tail");
  EXPECT_EQ(names(dir.path()), std::vector<std::string>{"patched"});
}

TEST(OutputFile, ADestinationNameOf255BytesWorks) {
  TempDir dir;
  // 255 bytes is the longest single name that common Linux file systems accept.
  const std::string name(255, 'n');
  ASSERT_TRUE(save(dir / name, "long"));
  EXPECT_EQ(readText(dir / name), "long");
}

// A program ended by a signal while writing leaves no temporary file.
TEST(OutputFile, EndingSignalsRemoveTheTemporaryFile) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      OutputFile out(dir / "half");
      out.write(std::string_view("partial"));
      ::raise(signal);
      ::_exit(0);  // not reached
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child must have died of the signal rather than exited, and the folder must hold nothing.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

// Two threads writing file after file while the program is ended at any
// moment leave no temporary file, whatever step each thread is in.
TEST(OutputFile, EndingSignalsAtAnyStepOfBusyWritersLeaveNothing) {
  // The kill comes after 2000 + run*937 % 20000 microseconds: 2937 in run 1 and 10110 in run 30.
  // This stops the writers at different steps from run to run.
  for (int run = 0; run < 40; ++run) {
    TempDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const auto writer = [&](const std::string& name) {
        const std::vector<std::uint8_t> block(256 * 1024, 'x');
        for (int i = 0;; ++i) {
          // Each thread cycles through four names, so its commits both make new files and replace
          // existing ones.
          OutputFile out(dir / (name + std::to_string(i % 4)));
          for (int k = 0; k < 4; ++k) out.write(block);
          out.commit();
        }
      };
      std::thread other(writer, "b");
      writer("a");
    }
    ::usleep(static_cast<useconds_t>(2000 + run * 937 % 20000));
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    // Committed files a0 to a3 and b0 to b3 may remain.
    for (const std::string& name : names(dir.path())) EXPECT_NE(name.rfind(".zt", 0), 0u) << "run " << run << ": " << name;
  }
}

}  // namespace
}  // namespace zen::core
