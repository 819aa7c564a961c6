// arcpack as a user runs it, checked by reading its archives back with arcex.

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <random>

#include "archive/pak_directory.h"
#include "tools/arcpack/pack_files.h"
#include "testsupport/fixtures.h"
#include "testsupport/output_cases.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace zen::arcpack {
namespace {

using testsupport::Bytes;
using testsupport::readFile;
using testsupport::runProgram;

// The four inputs, in this order: over 50000 bytes of CRLF text, an empty file, 3000 repeated
// bytes, and 20000 random bytes. The tests below find readme.txt at entry 0 and noise.bin at entry
// 3 by that order.
class Arcpack : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "in");
    std::filesystem::create_directories(dir / "out");
    std::string text;
    // The loop stops once the text reaches 50000 bytes and is not trimmed, so it ends a little
    // over that.
    for (int i = 0; text.size() < 50000; ++i) text += "member " + std::to_string(i % 97) + " of the archive\r\n";
    files = {{"readme.txt", Bytes(text.begin(), text.end())}, {"empty.dat", {}}, {"NOEXT", Bytes(3000, 'n')}};
    // A fixed seed makes the noise, and so every archive built from it, the same on each run.
    std::mt19937 rng(1);
    Bytes noise(20000);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    files.push_back({"noise.bin", noise});
    for (const auto& [name, bytes] : files) testsupport::writeFile(dir / "in" / name, bytes);
  }
  testsupport::ProgramResult arcpack(std::vector<std::string> args) {
    return runProgram(testsupport::program("arcpack"), args, dir.path());
  }
  std::vector<std::string> inputs() const {
    std::vector<std::string> v;
    for (const auto& f : files) v.push_back("in/" + f.first);
    return v;
  }
  // Names in the test folder that start with ".zt". The tests expect none of them to remain after
  // any run, whether it succeeded or failed.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().filename().string().starts_with(".zt")) v.push_back(e.path().filename());
    return v;
  }

  testsupport::TempDir dir;
  std::vector<std::pair<std::string, Bytes>> files;
};

TEST_F(Arcpack, ArcexGivesEveryFileBack) {
  struct Case {
    std::vector<std::string> flags;
    bool oneCore = false;  // one worker: a file that falls back to stored is read twice through one handle
  };
  std::map<std::string, std::int32_t> textPacked;  // readme.txt's packed size by flags
  // Default, default on one core, each of the three dictionary sizes, stored (-s), and the
  // smallest level (-9), alone and on one core.
  for (const Case& c : {Case{{}}, Case{{}, true}, Case{{"-d", "1024"}}, Case{{"-d", "2048"}}, Case{{"-d", "4096"}},
                        Case{{"-s"}}, Case{{"-9"}}, Case{{"-9"}, true}}) {
    const std::vector<std::string>& flags = c.flags;
    SCOPED_TRACE(testing::PrintToString(flags) + (c.oneCore ? " on one core" : ""));
    std::vector<std::string> args = flags;
    args.push_back("a.pak");
    for (const auto& in : inputs()) args.push_back(in);
    // Runs the program through taskset -c 0, which confines it to CPU 0.
    if (c.oneCore) args.insert(args.begin(), {"-c", "0", testsupport::program("arcpack").string()});
    const auto packed = c.oneCore ? runProgram("/usr/bin/taskset", args, dir.path()) : arcpack(args);
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    // A successful pack prints nothing on either stream.
    EXPECT_EQ(packed.out + packed.err, "");

    std::string names;
    // arcex lists each member name padded with spaces to 24 columns; every name here is shorter
    // than that.
    for (const auto& f : files) names += f.first + std::string(24 - f.first.size(), ' ') + "\n";
    EXPECT_EQ(runProgram(testsupport::program("arcex"), {"a.pak"}, dir.path()).out, names);

    std::filesystem::remove_all(dir / "out");
    std::filesystem::create_directory(dir / "out");
    const auto extracted = runProgram(testsupport::program("arcex"), {"-e", "../a.pak"}, dir / "out");
    EXPECT_EQ(extracted.exitCode, 1);
    for (const auto& [name, bytes] : files) EXPECT_EQ(readFile(dir / "out" / name), bytes) << name;

    const auto directory = archive::readPakDirectory((dir / "a.pak").string());
    ASSERT_TRUE(directory);
    // -s is always the only flag when it is given, so checking the first flag is enough.
    const bool storeAll = !flags.empty() && flags[0] == "-s";
    EXPECT_EQ(directory->entries[0].isStored(), storeAll) << "text implodes";
    EXPECT_TRUE(directory->entries[3].isStored()) << "random bytes do not get smaller: stored";
    // Stored, the inputs come to about 73000 bytes. With the text imploded, the 20000 stored
    // random bytes still keep the archive under 40000.
    EXPECT_LT(std::filesystem::file_size(dir / "a.pak"), storeAll ? 80000u : 40000u);
    // Keyed by flags alone, so a one-core run overwrites the result of the same flags without it.
    // The -9 and default results are compared after the loop.
    textPacked[testing::PrintToString(flags)] = directory->entries[0].packedSize;
  }
  EXPECT_LT(textPacked[testing::PrintToString(std::vector<std::string>{"-9"})],
            textPacked[testing::PrintToString(std::vector<std::string>{})])
      << "-9 packs the text smaller than the default";
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(Arcpack, FailuresLeaveTheOldArchiveInPlace) {
  // A file stands in the archive's place before each case, so every case can show it is left
  // intact.
  testsupport::writeText(dir / "a.pak", "previous archive");
  testsupport::writeText(dir / "in/dup", "1");
  std::filesystem::create_directories(dir / "other");
  testsupport::writeText(dir / "other/dup", "2");
  // 128 bytes is one over the member name limit the expected message states.
  const std::string longName(128, 'x');
  testsupport::writeText(dir / "in" / longName, "long");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Every case must fail with exactly this stderr text and leave the earlier a.pak in place. This
  // includes the first case, where a readable file comes before the missing one.
  const Case cases[] = {
      {{"a.pak", "in/readme.txt", "in/missing"}, "arcpack: cannot read in/missing: No such file or directory\n"},
      {{"a.pak", "in/dup", "other/dup"}, "arcpack: two files would both be named dup in the archive\n"},
      {{"a.pak", "in"}, "arcpack: in is not a file\n"},
      {{"a.pak", "in/" + longName}, "arcpack: " + longName + ": member names are at most 127 bytes long\n"},
      {{"nofolder/a.pak", "in/readme.txt"}, "arcpack: cannot create nofolder/a.pak: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const auto r = arcpack(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.message;
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(testsupport::readText(dir / "a.pak"), "previous archive");
  }
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(Arcpack, CommandLineErrorsShowTheUsage) {
  // No arguments, an archive without files, an unsupported dictionary size, -d without a value,
  // and an unknown option.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"a.pak"}, {"-d", "512", "a.pak", "in/NOEXT"}, {"-d"}, {"-x", "a.pak", "in/NOEXT"}}) {
    const auto r = arcpack(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.starts_with("usage: arcpack")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "a.pak"));
  }
}

// 100000 random bytes from a fixed seed. They go into noise.bin in each work folder that the
// shared output cases prepare for `arcpack out.pak noise.bin`.
TEST(ArcpackOutput, NamesInTheWayAndFoldersThatCannotTakeTheFile) {
  std::mt19937 rng(7);
  Bytes noise(100000);
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
  testsupport::runOutputCases({"arcpack", {"out.pak", "noise.bin"}, "out.pak",
                               [&](const std::filesystem::path& work) { testsupport::writeFile(work / "noise.bin", noise); },
                               0, {1}});
}

}  // namespace
}  // namespace zen::arcpack

namespace zen::arcpack {
namespace {

// Files imploded ahead by workers, a file too large for that imploded in its
// turn among them, and both levels: the archive is byte for byte the one a
// single thread writes, and a missing file fails the run alike.
TEST(ArcpackWorkers, WriteTheArchiveOneThreadWrites) {
  testsupport::TempDir dir;
  std::mt19937 rng(4);
  std::vector<std::string> paths;
  for (int i = 0; i < 40; ++i) {
    // Sizes under 20000 from the generator, except file 7, which is 5 << 20 = 5242880 bytes. About
    // two bytes in three are letters from a to f and the rest random, so the data implodes, but
    // not trivially.
    Bytes data(i == 7 ? (5 << 20) : rng() % 20000);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng() % 3 ? 'a' + rng() % 6 : rng());
    paths.push_back((dir / ("f" + std::to_string(i))).string());
    testsupport::writeFile(paths.back(), data);
  }
  for (bool smallest : {false, true}) {
    if (smallest) paths.erase(paths.begin() + 7);  // the large one only once: the smallest level is slow
    PackOptions options;
    options.smallest = smallest;
    // The same inputs are packed once with one worker and once with three, and the two archives
    // must be identical.
    ASSERT_EQ(packFiles((dir / "one.pak").string(), paths, options), "");
    options.workers = 3;
    ASSERT_EQ(packFiles((dir / "many.pak").string(), paths, options), "");
    EXPECT_TRUE(readFile(dir / "one.pak") == readFile(dir / "many.pak")) << smallest;
  }
  // An unreadable path placed among the others, at index 20, must fail both runs with the same
  // message, and that message must not be empty.
  std::vector<std::string> missing = paths;
  missing.insert(missing.begin() + 20, (dir / "gone").string());
  PackOptions options;
  const std::string alone = packFiles((dir / "x.pak").string(), missing, options);
  options.workers = 3;
  EXPECT_EQ(packFiles((dir / "y.pak").string(), missing, options), alone);
  EXPECT_NE(alone, "");
}

// A file whose size on listing is not what it holds when read (the kernel's
// files say 0 and hold text): the archive says what was read, so it reads
// back, stored or imploded, on one worker or several.
TEST_F(Arcpack, AFileWhoseSizeLiesIsPackedAsRead) {
  // Tried once imploded (no flags) and once stored (-s).
  for (const std::vector<std::string>& flags : std::vector<std::vector<std::string>>{{}, {"-s"}}) {
    std::vector<std::string> args = flags;
    args.insert(args.end(), {"proc.pak", "/proc/self/status", "in/readme.txt"});
    const auto packed = arcpack(args);
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    const auto directory = archive::readPakDirectory((dir / "proc.pak").string());
    ASSERT_TRUE(directory);
    // /proc/self/status is the first member; its recorded original size must be what was read, not
    // the 0 a listing gives.
    const archive::PakEntry& status = directory->entries[0];
    EXPECT_GT(status.originalSize, 0);
    std::filesystem::remove_all(dir / "out");
    std::filesystem::create_directory(dir / "out");
    const auto extracted = runProgram(testsupport::program("arcex"), {"-e", "../proc.pak"}, dir / "out");
    EXPECT_EQ(extracted.exitCode, 1) << extracted.out << extracted.err;
    EXPECT_EQ(std::filesystem::file_size(dir / "out/status"), static_cast<std::uintmax_t>(status.originalSize));
    EXPECT_NE(testsupport::readText(dir / "out/status").find("Name:"), std::string::npos);
  }
}

// packFiles as a plain user, who cannot read a file of mode 000 (root can):
// in a child process that gives up root first. Its message, or why the
// child could not tell.
std::string packFilesAsPlainUser(const std::string& archive, const std::vector<std::string>& files,
                                 const PackOptions& options) {
  // Without root, a mode-000 file is already unreadable, so no child is needed.
  if (::geteuid() != 0) return packFiles(archive, files, options);
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    // Supplementary groups and the group are dropped before the user ID, because once setuid gives
    // up root the process may no longer change its groups. Status 2 tells the parent root could
    // not be given up.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
    const std::string problem = packFiles(archive, files, options);
    // The child exits 0 only when the whole message went through the pipe. An empty message writes
    // 0 bytes, which counts as success, so the parent returns "".
    _exit(::write(fds[1], problem.data(), problem.size()) == static_cast<ssize_t>(problem.size()) ? 0 : 2);
  }
  ::close(fds[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The collected text is returned only after a clean exit 0. Anything else, including a child
  // that could not give up root, gives "the child failed".
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : "the child failed";
}

// A file that is there but cannot be read fails the run with the system's
// reason, whichever thread reads it.
TEST(ArcpackWorkers, AFileThatCannotBeReadFailsTheRunAsWithOneThread) {
  testsupport::TempDir dir;
  // Opens the folder to every user, so the child can still read the other files and create the
  // archive after giving up root.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  std::vector<std::string> paths;
  for (int i = 0; i < 5; ++i) {
    paths.push_back((dir / ("f" + std::to_string(i))).string());
    testsupport::writeText(paths.back(), std::string(3000, static_cast<char>('a' + i)));
  }
  // Mode 0 leaves f2 present but unreadable for a plain user. The message must carry the system's
  // text for EACCES.
  ASSERT_EQ(::chmod(paths[2].c_str(), 0), 0);
  const std::string expected = "cannot read " + paths[2] + ": " + std::strerror(EACCES);
  for (const unsigned workers : {1u, 3u}) {
    PackOptions options;
    options.workers = workers;
    EXPECT_EQ(packFilesAsPlainUser((dir / "a.pak").string(), paths, options), expected) << workers << " workers";
    // A failed run must not leave an archive behind, with either worker count.
    EXPECT_FALSE(std::filesystem::exists(dir / "a.pak"));
  }
}

}  // namespace
}  // namespace zen::arcpack
