// arcex as a user runs it: command lines, printed lines, exit codes, files.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <random>

#include "archive/implode.h"
#include "archive/pak_writer.h"
#include "core/little_endian.h"
#include "testsupport/fixtures.h"
#include "testsupport/output_cases.h"
#include "testsupport/run_program.h"
#include "testsupport/small_disk.h"
#include "testsupport/temp_dir.h"
#include "testsupport/unavailable.h"
#include "tools/arcex/member_writers.h"
#include "tools/arcex/process_archive.h"

namespace zen::arcex {
namespace {

using archive::PakMember;
using archive::storedMember;
using testsupport::Bytes;
using testsupport::readFile;
using testsupport::runProgram;

// A complete imploded stream of 13 bytes of output; members built from it with an original size
// other than 13 test streams that run longer or shorter than the directory claims.
const Bytes kAiai{0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F};  // explodes to "AIAIAIAIAIAIA"

// Each test gets its own TempDir, and arcex runs with that folder as its current folder, so
// extracted members land there.
class Arcex : public ::testing::Test {
 protected:
  testsupport::ProgramResult arcex(const std::vector<std::string>& args) {
    return runProgram(testsupport::program("arcex"), args, dir.path());
  }
  // Writes buildPak's bytes under `name` in the test folder and returns the name as given,
  // relative, for use on arcex's command line.
  std::string archive(const std::vector<PakMember>& members, const std::string& name = "t.pak") {
    testsupport::writeFile(dir / name, archive::buildPak(members));
    return name;
  }
  testsupport::TempDir dir;
};

// Builds the line arcex prints for a member: the name padded to 24 columns, as printName does,
// then the rest. A name of 24 characters or more is left whole, so a 200-character name is
// followed directly by its text.
std::string line(const std::string& name, const std::string& rest = "") {
  std::string padded = name;
  if (padded.size() < 24) padded.resize(24, ' ');
  return padded + rest + "\n";
}

// Both forms of listing, a bare archive name and "-l", must give the same output. Extraction must
// then reproduce each of the eight reference files byte for byte.
TEST_F(Arcex, SampleArchiveListsAndExtractsAsExpected) {
  std::filesystem::copy_file(testsupport::fixture("game/sample.pak"), dir / "sample.pak");
  auto r = arcex({"sample.pak"});
  EXPECT_EQ(r.out, testsupport::readText(testsupport::fixture("game/sample.pak.list.txt")));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(arcex({"-l", "sample.pak"}).out, r.out);

  r = arcex({"-e", "sample.pak"});
  EXPECT_EQ(r.out, testsupport::readText(testsupport::fixture("game/sample.pak.extract.txt")));
  EXPECT_EQ(r.exitCode, 1);
  std::size_t members = 0;
  for (const auto& expected : std::filesystem::directory_iterator(testsupport::fixture("game/sample.pak.d"))) {
    const std::string name = expected.path().filename();
    EXPECT_EQ(readFile(dir / name), readFile(expected.path())) << name;
    ++members;
  }
  EXPECT_EQ(members, 8u);
}

// "*.btm" selects by the last three characters. "*.bt" has an extension shorter than three and
// selects nothing, yet still exits 1. "NOEXT" matches one exact name.
TEST_F(Arcex, FiltersSelectByExtensionOrName) {
  std::filesystem::copy_file(testsupport::fixture("game/sample.pak"), dir / "sample.pak");
  auto r = arcex({"-e", "sample.pak", "*.btm"});
  EXPECT_EQ(r.out, line("rose.btm", "    9624 bytes extracted") + line("alias.btm", "    9624 bytes extracted"));
  EXPECT_FALSE(std::filesystem::exists(dir / "cube.msh"));

  r = arcex({"-e", "sample.pak", "*.bt"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exitCode, 1);

  EXPECT_EQ(arcex({"-l", "sample.pak", "NOEXT"}).out, line("NOEXT"));
  EXPECT_EQ(arcex({"-l", "sample.pak", "*.*"}).out, testsupport::readText(testsupport::fixture("game/sample.pak.list.txt")));
}

TEST_F(Arcex, CommandLineErrors) {
  const std::string usage =
      "ARCEX 2.03\n[USAGE] : arcex -command filename [filter]\n\n\tcommand\t\tfilter\n\n"
      "\t-l : list\t*.* (default)\n\t-e : extract\t*.extention\n\t\t\tfilename\n\n"
      "exit status : 1 done, 0 failed, 2 decode error, 3 some members not extracted\n\n";
  const std::string pak = archive({storedMember("a", Bytes(3))});
  struct Case {
    std::vector<std::string> args;
    std::string out;
    int exitCode;
  };
  // With no arguments or with four, main prints the usage text itself and exits 1. An unknown or
  // upper-case command reaches ProcessArchive, which exits 0. With only "-l", the single argument
  // is taken as the archive name, so "-l" is looked up as a file.
  const Case cases[] = {
      {{}, usage, 1},
      {{"-e", pak, "*.*", "extra"}, usage, 1},
      {{"-x", pak}, usage, 0},
      {{"-L", pak}, usage, 0},
      {{"-l"}, "File not found : -l\n", 0},
      {{"-e", "missing.pak"}, "File not found : missing.pak\n", 0},
  };
  for (const Case& c : cases) {
    const auto r = arcex(c.args);
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << testing::PrintToString(c.args);
  }
}

TEST_F(Arcex, BadMagicIsRefusedButTheClassIsNotChecked) {
  Bytes bytes = archive::buildPak({storedMember("a", Bytes(3))});
  // Only the magic at the start of the header is checked: a changed byte 4 still lists. The
  // 10-byte file fails because its header is incomplete.
  bytes[4] = 0;  // another class identifier: still listed
  testsupport::writeFile(dir / "other.pak", bytes);
  EXPECT_EQ(arcex({"other.pak"}).out, line("a"));
  bytes[0] = 0;
  testsupport::writeFile(dir / "bad.pak", bytes);
  const auto r = arcex({"bad.pak"});
  EXPECT_EQ(r.out, "Bad file format : bad.pak\n");
  EXPECT_EQ(r.exitCode, 0);
  testsupport::writeFile(dir / "short.pak", Bytes(bytes.begin(), bytes.begin() + 10));
  EXPECT_EQ(arcex({"short.pak"}).out, "Bad file format : short.pak\n");
}

TEST_F(Arcex, EmptyArchiveAndMemberLengths) {
  const auto empty = arcex({"-e", archive({}, "e.pak")});
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.exitCode, 1);

  // "five" holds a stream that decodes past its original size: the file ends there.
  const auto r = arcex({"-e", archive({storedMember("zero", {}), {"aiai.txt", kAiai, 13}, {"five", kAiai, 5}})});
  // "zero" shows that an empty stored member still gives an empty file. "five" holds the 13-byte
  // stream but claims 5, and it stops at 5 bytes, still as Done.
  EXPECT_EQ(r.out, line("zero", "       0 bytes extracted") + line("aiai.txt", "      13 bytes extracted") +
                       line("five", "       5 bytes extracted"));
  EXPECT_TRUE(readFile(dir / "zero").empty());
  EXPECT_EQ(testsupport::readText(dir / "aiai.txt"), "AIAIAIAIAIAIA");
  EXPECT_EQ(testsupport::readText(dir / "five"), "AIAIA");
}

TEST_F(Arcex, DecodeErrorEndsTheRunWithTheMemberFileAsCreated) {
  // The run stops at "broken" and exits 2. That member's file exists with 0 bytes, because the
  // header is checked before anything is decoded. "after" is never written.
  const auto r = arcex({"-e", archive({storedMember("first", Bytes(2, 'x')), {"broken", Bytes{0x02, 0x04, 0x00}, 50},
                                       storedMember("after", Bytes(2, 'y'))})});
  EXPECT_EQ(r.out, line("first", "       2 bytes extracted") + line("broken", "Error: Bad header."));
  EXPECT_EQ(r.exitCode, 2);
  ASSERT_TRUE(std::filesystem::exists(dir / "broken"));
  EXPECT_EQ(std::filesystem::file_size(dir / "broken"), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "after"));

  for (auto [stream, message] : {std::pair{Bytes{0x01, 0x06}, "Error: Variable-length literals are not supported."},
                                 std::pair{Bytes{0x00, 0x07}, "Error: Bad second header byte."}}) {
    const auto e = arcex({"-e", archive({{"m", stream, 9}})});
    EXPECT_EQ(e.out, line("m", message));
    EXPECT_EQ(e.exitCode, 2);
  }
}

// A stream that ends early gives what it holds, says how much of how much,
// and the run ends with the status of members not (wholly) extracted.
TEST_F(Arcex, ShortStreamGivesWhatItHoldsWithoutGrowingTo2GiB) {
  // An original size of 2147483647 against a 13-byte stream comes out Short: the 13 bytes are
  // kept, the line says "13 of 2147483647", and the exit status is 3.
  const auto r = arcex({"-e", archive({{"big", kAiai, 0x7FFFFFFF}})});
  EXPECT_EQ(r.out, line("big", "      13 of 2147483647 bytes extracted"));
  EXPECT_EQ(testsupport::readText(dir / "big"), "AIAIAIAIAIAIA");
  EXPECT_EQ(r.exitCode, 3);
}

TEST_F(Arcex, UnsafeNamesAndBadEntriesAreReportedAndSkipped) {
  std::filesystem::create_directory(dir / "work");
  Bytes bytes = archive::buildPak({storedMember("../escape", Bytes(4, 'e')), storedMember("a/b", Bytes(1)),
                                   storedMember("..", Bytes(1)), storedMember("", Bytes(1)),
                                   storedMember("past", Bytes(4, 'p')), storedMember("good", Bytes(4, 'g'))});
  // "past" claims 1000 bytes where 4 are left.
  const std::size_t pastEntry = 20 + (16 + 9) + (16 + 3) + (16 + 2) + 16;
  bytes[pastEntry + 4 + 4 + 4] = 0xE8;
  bytes[pastEntry + 4 + 4 + 5] = 0x03;
  bytes[pastEntry + 4 + 4 + 8] = 0xE8;
  bytes[pastEntry + 4 + 4 + 9] = 0x03;
  testsupport::writeFile(dir / "work/x.pak", bytes);
  const auto r = runProgram(testsupport::program("arcex"), {"-e", "x.pak"}, dir / "work");
  EXPECT_EQ(r.out, line("../escape", "not extracted: unsafe name") + line("a/b", "not extracted: unsafe name") +
                       line("..", "not extracted: unsafe name") + line("", "not extracted: unsafe name") +
                       line("past", "not extracted: data outside the archive") +
                       line("good", "       4 bytes extracted"));
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_FALSE(std::filesystem::exists(dir / "escape"));
  EXPECT_FALSE(std::filesystem::exists(dir / "work/past"));
  EXPECT_EQ(testsupport::readText(dir / "work/good"), "gggg");
}

TEST_F(Arcex, AMemberNeverReplacesTheArchiveItself) {
  for (const PakMember& member : {storedMember("t.pak", Bytes(5, 'm')), PakMember{"t.pak", kAiai, 13}}) {
    // storedMember gives equal packed and original sizes, so equal sizes tell the stored case from
    // the imploded one in the trace.
    SCOPED_TRACE(member.data.size() == member.originalSize ? "stored" : "imploded");
    const std::string pak = archive({member, storedMember("next", Bytes(1, 'n'))});
    const Bytes before = readFile(dir / pak);
    const auto r = arcex({"-e", pak});
    EXPECT_EQ(r.out, line("t.pak", "not extracted: it would replace the archive") + line("next", "       1 bytes extracted"));
    ASSERT_TRUE(std::filesystem::exists(dir / pak));
    EXPECT_EQ(readFile(dir / pak), before);
  }
}

TEST_F(Arcex, DirectoryEndingEarlyIsReported) {
  Bytes bytes = archive::buildPak({storedMember("one", Bytes(1, '1'))});
  // Byte 16 of the header is set to claim five entries when only one follows. A listing then exits
  // 0, and an extraction exits 3 after writing "one".
  bytes[16] = 5;  // five entries claimed, one present
  testsupport::writeFile(dir / "cut.pak", bytes);
  const auto listed = arcex({"cut.pak"});
  EXPECT_EQ(listed.out, line("one") + "Directory ends early : cut.pak\n");
  EXPECT_EQ(listed.exitCode, 0);
  // An extraction that wrote the members before the end is incomplete, not a failure that wrote nothing.
  const auto extracted = arcex({"-e", "cut.pak"});
  EXPECT_EQ(extracted.out, line("one", "       1 bytes extracted") + "Directory ends early : cut.pak\n");
  EXPECT_EQ(extracted.exitCode, 3);
  EXPECT_EQ(readFile(dir / "one"), Bytes(1, '1'));
}

TEST_F(Arcex, LongNamesArePrintedWhole) {
  const std::string name(200, 'n');
  const auto r = arcex({"-e", archive({storedMember(name, Bytes(1))})});
  EXPECT_EQ(r.out, name + "       1 bytes extracted\n");
  EXPECT_EQ(readFile(dir / name).size(), 1u);
}

// Where in buildPak's bytes the three numbers of the entry `name` lie, the
// entries before it being named `namesBefore`.
std::size_t numbersOfEntry(const std::vector<std::string>& namesBefore, const std::string& name) {
  // An entry's three numbers start after the 20 header bytes, the 16 + name bytes of each earlier
  // entry, and 4 bytes and the name of this one. For "negimp" after "neg", that is 20 + 19 + 4 + 6
  // = 49.
  std::size_t at = 20;
  for (const std::string& n : namesBefore) at += 16 + n.size();
  return at + 4 + name.size();
}

// Stores `value` little-endian, so -5 becomes FB FF FF FF.
void putI32(Bytes& bytes, std::size_t at, std::int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

// Each way a member can fail to come out, with its line and the run's status.
TEST_F(Arcex, MembersThatDoNotComeOutGiveTheirReasonAndStatus3) {
  Bytes bytes = archive::buildPak({storedMember("neg", Bytes(5, 'n')), {"negimp", kAiai, 13},
                                   {"longpack", kAiai, 13}, {"short", kAiai, 20}, storedMember("ok", Bytes(2, 'k'))});
  // Offsets +4 and +8 are the packed and original sizes. Setting both of "neg"'s sizes to -5 keeps
  // them equal, so the entry stays stored.
  putI32(bytes, numbersOfEntry({}, "neg") + 4, -5);  // packed and original size: stored, negative
  putI32(bytes, numbersOfEntry({}, "neg") + 8, -5);
  putI32(bytes, numbersOfEntry({"neg"}, "negimp") + 8, -1);
  // The directory says the stream runs far past the end; it decodes all the same.
  putI32(bytes, numbersOfEntry({"neg", "negimp"}, "longpack") + 4, 100000);
  testsupport::writeFile(dir / "s.pak", bytes);
  // The temporary file is created elsewhere, so only naming it "ok" fails. The reason is therefore
  // EISDIR under "cannot write", not "cannot create".
  std::filesystem::create_directory(dir / "ok");  // a folder has the name of the last member

  const auto r = arcex({"-e", "s.pak"});
  EXPECT_EQ(r.out, line("neg", "not extracted: negative original size") +
                       line("negimp", "not extracted: negative original size") +
                       line("longpack", "      13 bytes extracted") + line("short", "      13 of 20 bytes extracted") +
                       line("ok", std::string("not extracted: cannot write the file: ") + std::strerror(EISDIR)));
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(testsupport::readText(dir / "longpack"), "AIAIAIAIAIAIA");
  EXPECT_EQ(testsupport::readText(dir / "short"), "AIAIAIAIAIAIA");
  EXPECT_TRUE(std::filesystem::is_empty(dir / "ok"));
  EXPECT_FALSE(std::filesystem::exists(dir / "neg"));

  // Listing never writes, so it is done.
  EXPECT_EQ(arcex({"s.pak"}).exitCode, 1);
}

TEST_F(Arcex, AFolderIsNotFoundAndAnUnreadableFileGivesItsReason) {
  std::filesystem::create_directory(dir / "folder.pak");
  auto r = arcex({"-e", "folder.pak"});
  EXPECT_EQ(r.out, "File not found : folder.pak\n");
  EXPECT_EQ(r.exitCode, 0);

  const std::string pak = archive({storedMember("a", Bytes(1))});
  ::chmod((dir / pak).c_str(), 0);
  testsupport::RunOptions options;
  options.cwd = dir.path();
  if (::geteuid() == 0) {
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    // Root opens a file with mode 0 anyway, so the run is done as uid 65534, and the folder is
    // opened to all so that user can reach the archive.
    options.user = 65534;  // root reads any file; a plain user does not
  }
  r = runProgram(testsupport::program("arcex"), {pak}, options);
  EXPECT_EQ(r.out, "Cannot open : " + pak + " (" + std::strerror(EACCES) + ")\n");
  EXPECT_EQ(r.exitCode, 0);
}

// Names are printed with control characters escaped; the files keep their names.
TEST_F(Arcex, ControlCharactersInNamesArePrintedEscaped) {
  // The name holds a newline, an escape sequence and DEL. Each is printed as \xNN, but the file on
  // disk is created under the raw name.
  const std::string forged = "evil\n\x1B[2Jfake.txt\x7F";
  const std::string pak = archive({storedMember(forged, Bytes(3, 'e')), storedMember("plain", Bytes(1))});
  const std::string escaped = "evil\\x0A\\x1B[2Jfake.txt\\x7F";
  EXPECT_EQ(arcex({pak}).out, line(escaped) + line("plain"));
  const auto r = arcex({"-e", pak});
  EXPECT_EQ(r.out, line(escaped, "       3 bytes extracted") + line("plain", "       1 bytes extracted"));
  EXPECT_EQ(testsupport::readText(dir / forged), "eee");
}

// Entries may share data: a small archive can ask for far more than any disk holds.
TEST_F(Arcex, ARunThatDoesNotFitTheFreeSpaceWritesNothing) {
  std::vector<PakMember> members;
  // The 20000 members share one 13-byte stream but each claims 2147483647 bytes: 20000 ×
  // 2147483647 + 1 = 42949672940001 bytes. That is refused before "m0" is touched.
  for (int i = 0; i < 20000; ++i) members.push_back({"m" + std::to_string(i), kAiai, 0x7FFFFFFF});
  members.push_back(storedMember("tiny", Bytes(1, 't')));
  testsupport::writeText(dir / "m0", "old");
  const auto r = arcex({"-e", archive(members)});
  EXPECT_TRUE(r.out.starts_with(std::string(std::strerror(ENOSPC)) + " : 42949672940001 bytes to extract, ")) << r.out;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(testsupport::readText(dir / "m0"), "old");
  EXPECT_FALSE(std::filesystem::exists(dir / "m1"));
  // Only what the filter selects counts.
  const auto one = arcex({"-e", "t.pak", "tiny"});
  EXPECT_EQ(one.out, line("tiny", "       1 bytes extracted"));
  EXPECT_EQ(one.exitCode, 1);
}

TEST_F(Arcex, FreeSpaceIsCheckedAgainstTheSizesToWrite) {
  std::filesystem::create_directory(dir / "small");
  // A 1 MiB file system (1048576 bytes) holds one member of 600000 bytes but not both, which need
  // 1200000.
  testsupport::SmallDisk disk(dir / "small", 1 << 20);
  if (!disk.mounted()) ZEN_SKIP_UNAVAILABLE("a small tmpfs (mounting one needs root); the refusal is shown above");
  archive({storedMember("a", Bytes(600000, 'a')), storedMember("b", Bytes(600000, 'b'))});
  const auto both = runProgram(testsupport::program("arcex"), {"-e", "../t.pak"}, dir / "small");
  EXPECT_TRUE(both.out.starts_with(std::string(std::strerror(ENOSPC)) + " : 1200000 bytes to extract, ")) << both.out;
  EXPECT_EQ(both.exitCode, 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "small"));
  const auto one = runProgram(testsupport::program("arcex"), {"-e", "../t.pak", "b"}, dir / "small");
  EXPECT_EQ(one.out, line("b", "  600000 bytes extracted"));
  EXPECT_EQ(one.exitCode, 1);
  // A member refused before anything is written needs no room.
  std::filesystem::remove(dir / "small/b");
  // "../big" is refused for its name, so its 100000000 bytes are left out of the plan, and only
  // the 1024 bytes of "good" have to fit.
  archive({{"../big", kAiai, 100000000}, storedMember("good", Bytes(1024, 'g'))}, "refused.pak");
  const auto refused = runProgram(testsupport::program("arcex"), {"-e", "../refused.pak"}, dir / "small");
  EXPECT_EQ(refused.out, line("../big", "not extracted: unsafe name") + line("good", "    1024 bytes extracted"));
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_EQ(readFile(dir / "small/good"), Bytes(1024, 'g'));
}

TEST(ArcexOutput, NamesInTheWayAndFoldersThatCannotTakeTheFile) {
  Bytes data;
  // 200000 bytes of a fixed pattern, well over kHandedOver, so with more than one worker this
  // member goes to a worker.
  for (int i = 0; i < 200000; ++i) data.push_back(static_cast<std::uint8_t>((i * 7) ^ (i >> 5)));
  const Bytes stream = archive::implode(data, 4096);
  testsupport::runOutputCases({"arcex", {"-e", "t.pak"}, "big.bin",
                               [&](const std::filesystem::path& work) {
                                 testsupport::writeFile(work / "t.pak", archive::buildPak({{"big.bin", stream, 200000}}));
                               },
                               1, {0, 3}});
}

}  // namespace
}  // namespace zen::arcex

namespace zen::arcex {
namespace {

// Every file of a folder, by name.
std::map<std::string, Bytes> folderFiles(const std::filesystem::path& folder) {
  // Maps each file name in `folder` to its whole contents; subfolders are read as files would be,
  // so callers pass folders holding only files.
  std::map<std::string, Bytes> files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) files[e.path().filename().string()] = readFile(e.path());
  return files;
}

struct Extraction {
  int exitCode;
  std::string out;
  std::map<std::string, Bytes> files;
};

// ProcessArchive with `workers` threads, extracting into an empty folder.
Extraction extractWith(const std::filesystem::path& pak, unsigned workers, const std::filesystem::path& folder) {
  // ProcessArchive writes members into the current folder and prints with printf, so the folder is
  // made current and standard output is captured, then the previous folder is restored.
  std::filesystem::create_directory(folder);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  ::testing::internal::CaptureStdout();
  const int exitCode = ProcessArchive(pak.string(), "-e", "*.*", workers);
  std::string out = ::testing::internal::GetCapturedStdout();
  std::filesystem::current_path(before);
  return {exitCode, std::move(out), folderFiles(folder)};
}

// Many members of every kind, and the same name more than once: workers
// change nothing of the files or the lines, up to and including a decode
// error, after which nothing more is written.
TEST(ArcexWorkers, ExtractExactlyAsOneThreadDoes) {
  testsupport::TempDir dir;
  // A fixed seed gives the same archive on every run, so the single-thread and worker runs see
  // identical input.
  std::mt19937 rng(3);
  std::vector<PakMember> members;
  for (int i = 0; i < 120; ++i) {
    // Two in three members are under 3000 bytes and are written on the calling thread. The rest
    // are 100000 to 299999 bytes, above kHandedOver, and go to workers.
    Bytes data(rng() % 3 ? rng() % 3000 : 100000 + rng() % 200000);
    // Four bytes in five are one of 'a' to 'd', so the data is compressible, with random bytes
    // mixed in.
    for (auto& b : data) b = static_cast<std::uint8_t>(rng() % 5 ? 'a' + rng() % 4 : rng());
    const std::string name = "m" + std::to_string(i % 100) + ".bin";  // the last 20 replace earlier ones
    // By i % 7: stored; refused for a "../" name; a 13-byte stream claiming 13 more bytes than the
    // data; or imploded with a setting of 1024, 2048 or 4096 depending on i % 3.
    switch (i % 7) {
      case 0: members.push_back(storedMember(name, data)); break;
      case 1: members.push_back({"../" + name, archive::implode(data, 1024), static_cast<std::uint32_t>(data.size())}); break;
      case 2: members.push_back({name, kAiai, static_cast<std::uint32_t>(data.size() + 13)}); break;  // comes out short
      default: members.push_back({name, archive::implode(data, 1024u << (i % 3)), static_cast<std::uint32_t>(data.size())});
    }
  }
  testsupport::writeFile(dir / "whole.pak", archive::buildPak(members));
  // "broken" is inserted after 90 members, so "broken.pak" prints 90 member lines plus the error
  // line, 91 in all, and stops with status 2. "whole.pak" prints all 120 lines and exits 3 because
  // of its refused and short members.
  members.insert(members.begin() + 90, {"broken", Bytes{0x02, 0x04, 0x00}, 50});
  testsupport::writeFile(dir / "broken.pak", archive::buildPak(members));

  for (const char* pak : {"whole.pak", "broken.pak"}) {
    SCOPED_TRACE(pak);
    const Extraction one = extractWith(dir / pak, 1, dir / (std::string(pak) + ".1"));
    EXPECT_EQ(one.exitCode, std::string(pak) == "whole.pak" ? kExitIncomplete : kExitDecodeError);
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), std::string(pak) == "whole.pak" ? 120 : 91);
    for (unsigned workers : {2u, 4u}) {
      const Extraction many = extractWith(dir / pak, workers, dir / (std::string(pak) + "." + std::to_string(workers)));
      EXPECT_EQ(many.exitCode, one.exitCode) << workers;
      EXPECT_EQ(many.out, one.out) << workers;
      EXPECT_TRUE(many.files == one.files) << workers;
    }
  }
}

// The archive's name given to another file after its directory was read (an
// updater, arcpack writing the same name): the workers still cut the members
// from the archive that was opened, not from the file now under its name.
TEST(ArcexWorkers, ReadTheArchiveThatWasOpenedThoughItsNameNowHoldsAnother) {
  testsupport::TempDir dir;
  // Both contents are kHandedOver + 10 bytes, so with two writers the member goes to a worker
  // instead of the calling thread.
  const Bytes opened(kHandedOver + 10, 'o'), other(kHandedOver + 10, 'n');
  testsupport::writeFile(dir / "game.pak", archive::buildPak({storedMember("big.bin", opened)}));
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> archive(std::fopen((dir / "game.pak").c_str(), "rb"), std::fclose);
  ASSERT_TRUE(archive);
  archive::PakDirectoryReader directory(archive.get());
  archive::PakEntry entry;
  ASSERT_TRUE(directory.next(entry));
  // The name now holds a new file, but the stream opened before still refers to the old one, whose
  // bytes are 'o'.
  testsupport::replaceFile(dir / "game.pak", archive::buildPak({storedMember("big.bin", other)}));

  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  {
    MemberWriters writers(archive.get(), 2);
    writers.add(entry, Extracted::Done);
    Written written = writers.next();
    EXPECT_EQ(nameMember(written).what, Extracted::Done);
  }
  std::filesystem::current_path(before);
  EXPECT_TRUE(readFile(dir / "big.bin") == opened);
}

}  // namespace
}  // namespace zen::arcex
