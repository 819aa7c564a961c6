// zipex as the extraction script runs it: wrappers written by the explorer,
// ordinary ZIP files made with the zip tool, and the damaged and hostile
// archives it must refuse without harm.

#include "tools/zipex/zipex.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <numeric>

#include "archive/implode.h"
#include "archive/pak_directory.h"
#include "archive/pak_writer.h"
#include "archive/zip_wrapper.h"
#include "core/little_endian.h"
#include "testsupport/fixtures.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace zen::zipex {
namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::readFile;
using testsupport::readText;
using testsupport::runProgram;
using testsupport::writeFile;
using testsupport::writeText;

// A fixed location. Tests that need the tool first assert that it exists there, and fail if it
// does not.
const fs::path kZipTool = "/usr/bin/zip";

// Text with enough repetition to compress, and enough variety to need every code.
Bytes sampleBytes(std::size_t size, unsigned seed) {
  Bytes out(size);
  std::uint32_t x = seed;
  for (std::size_t i = 0; i < size; ++i) {
    // A linear congruential step. The same seed always gives the same bytes, so tests rebuild the
    // expected content by calling again with the same arguments.
    x = x * 1103515245u + 12345u;
    // In each stretch of 97 positions, the first 60 repeat the 20-character phrase and the other
    // 37 take bits 16 to 23 of the generator. For example, i = 100 gives 100 % 97 = 3, so it takes
    // phrase[100 % 20 = 0], which is 't'.
    out[i] = static_cast<std::uint8_t>(i % 97 < 60 ? "the quick brown fox "[i % 20] : (x >> 16));
  }
  return out;
}

// The same CRC-32 as in the hardening test: zlib's, from its initial value.
std::uint32_t crcOf(const Bytes& bytes) {
  return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

// Offsets of every local and central header (by signature) in a ZIP file.
std::vector<std::size_t> find(const Bytes& zip, std::uint32_t signature) {
  // Checks every byte offset for the four-byte little-endian signature, so results are in file
  // order and at(0) is the first match.
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i + 4 <= zip.size(); ++i)
    if (core::readU32le(&zip[i]) == signature) at.push_back(i);
  return at;
}
// The local header and central header signatures, as read little-endian.
constexpr std::uint32_t kLocal = 0x04034B50, kCentral = 0x02014B50;

// The directory entries of a PAK archive.
std::vector<archive::PakEntry> pakEntries(const fs::path& path) {
  std::vector<archive::PakEntry> entries;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // An archive that cannot be opened yields no entries, so loops over the result run zero times.
  if (!file) return entries;
  archive::PakDirectoryReader reader(file);
  // next fills e and returns false at the end of the directory; each entry is copied into the
  // vector before e is reused.
  for (archive::PakEntry e; reader.next(e);) entries.push_back(e);
  std::fclose(file);
  return entries;
}

// Files left in a folder, by name, sorted.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets its own temporary folder, dir, where zipex runs unless another folder is given.
class Zipex : public ::testing::Test {
 protected:
  testsupport::ProgramResult zipex(const std::vector<std::string>& args, const fs::path& cwd = {}) {
    // An empty cwd selects the test's own folder.
    return runProgram(testsupport::program("zipex"), args, cwd.empty() ? dir.path() : cwd);
  }
  // A ZIP file made by the zip tool from `files` (name, content) with
  // `flags`; without extra fields (timestamps, Unix ids) unless `extraFields`.
  Bytes zipTool(const std::vector<std::pair<std::string, Bytes>>& files, const std::string& flags,
                bool extraFields = false) {
    // The files are written under src and the zip tool runs there, so member names are the given
    // relative paths. src and made.zip are removed afterwards, so later listings and archives do
    // not see them.
    const fs::path src = dir / "src";
    fs::create_directories(src);
    std::vector<std::string> args{"-q", flags, (dir / "made.zip").string()};
    // -X leaves out the extra attribute fields; it goes first, so the flags and the archive name
    // keep their places.
    if (!extraFields) args.insert(args.begin(), "-X");
    for (const auto& [name, bytes] : files) {
      fs::create_directories((src / name).parent_path());
      writeFile(src / name, bytes);
      args.push_back(name);
    }
    const auto r = runProgram(kZipTool, args, src);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    Bytes zip = readFile(dir / "made.zip");
    fs::remove_all(src);
    fs::remove(dir / "made.zip");
    return zip;
  }
  testsupport::TempDir dir;
};

// A macro rather than a function, because ASSERT_TRUE can end the test only from the test body
// itself.
#define REQUIRE_ZIP_TOOL() \
  ASSERT_TRUE(fs::exists(kZipTool)) << "the zip tool is not installed (scripts/install-deps installs it)"

TEST_F(Zipex, ExtractsTheWrappersThatExtractMemberWrites) {
  // Imploded members of each dictionary size, one empty, and one whose
  // wrapper has the CRC-32 field 0 (as in the original layout).
  struct Member {
    std::string name;
    Bytes content;
    unsigned dictionary;
  };
  const std::vector<Member> members{{"a.btm", sampleBytes(70000, 1), 1024},
                                    {"b.msh", sampleBytes(5000, 2), 2048},
                                    {"c.txt", sampleBytes(300, 3), 4096}};
  std::vector<archive::PakMember> pak;
  // Each PAK member holds its imploded stream and its original size. ExtractMember then leaves a
  // NAME.zip wrapper for each member in out, and zipex extracts it.
  for (const auto& m : members) pak.push_back({m.name, archive::implode(m.content, m.dictionary),
                                               static_cast<std::uint32_t>(m.content.size())});
  writeFile(dir / "t.pak", archive::buildPak(pak));
  fs::create_directory(dir / "out");
  for (const auto& e : pakEntries(dir / "t.pak"))
    ASSERT_TRUE(archive::ExtractMember((dir / "out/").string(), (dir / "t.pak").string(), e.name, e.packedSize,
                                       e.originalSize, e.offset));
  // d.bin's wrapper is built directly with 0 in its CRC field, so an imploded wrapper without a
  // CRC must still extract.
  const Bytes noCrc = archive::implode(sampleBytes(4000, 4), 4096);
  writeFile(dir / "out/d.bin.zip", archive::buildZipWrapper("d.bin", noCrc, 4000, 0));

  for (const std::string name : {"a.btm", "b.msh", "c.txt", "d.bin"}) {
    const auto r = zipex({"-Extract", name + ".zip"}, dir / "out");
    EXPECT_EQ(r.exitCode, kExitOk) << r.out;
    // rfind with position 0 checks that the output starts with this member's extracted line.
    EXPECT_EQ(r.out.rfind("extracted: " + name + " (", 0), 0u) << r.out;
  }
  for (const auto& m : members) EXPECT_EQ(readFile(dir / "out" / m.name), m.content) << m.name;
  EXPECT_EQ(readFile(dir / "out/d.bin"), sampleBytes(4000, 4));

  const auto list = zipex({"-l", "a.btm.zip"}, dir / "out");
  EXPECT_EQ(list.exitCode, kExitOk);
  // The listing puts the method before the member's name.
  EXPECT_NE(list.out.find("imploded  a.btm"), std::string::npos) << list.out;
}

TEST_F(Zipex, ADamagedWrapperNeverReplacesAGoodFile) {
  // A small member, and one large enough to be checked and written on the
  // second thread while it decodes.
  for (const std::uint32_t size : {3000u, 600000u}) {
    const Bytes content = sampleBytes(size, 5);
    // A dictionary of 2048 for both sizes. Each case below is written over m.zip while m.dat holds
    // the good text.
    const Bytes stream = archive::implode(content, 2048);
    writeText(dir / "m.dat", "the good file");
    struct Case {
      const char* what;
      Bytes zip;
      const char* reason;
    };
    Bytes cut = stream;
    // Half the stream, so decoding runs out of input before size bytes are produced.
    cut.resize(stream.size() / 2);
    // The wrong CRC differs from the true one only in its lowest bit. "longer than stated"
    // declares one byte fewer than the stream yields. The other three cases store 0 as CRC, so
    // they must be caught by the size and decoding checks instead.
    const std::vector<Case> cases{
        {"wrong CRC", archive::buildZipWrapper("m.dat", stream, size, crcOf(content) ^ 1), "CRC-32 error"},
        {"longer than stated", archive::buildZipWrapper("m.dat", stream, size - 1, 0), "size differs from the header"},
        {"stream cut short", archive::buildZipWrapper("m.dat", cut, size, 0), "data ends early"},
        {"not a DCL stream", archive::buildZipWrapper("m.dat", Bytes{9, 9, 9, 9}, size, 0), "damaged data"},
    };
    for (const auto& c : cases) {
      writeFile(dir / "m.zip", c.zip);
      const auto r = zipex({"-Extract", "m.zip"});
      EXPECT_EQ(r.exitCode, kExitMemberFailed) << c.what << ", " << size;
      // The output must be exactly one failure line with its reason, then the closing count.
      EXPECT_EQ(r.out, std::string("not extracted: m.dat (") + c.reason + ")\nzipex: 1 member(s) not extracted\n")
          << c.what << ", " << size;
      EXPECT_EQ(readText(dir / "m.dat"), "the good file") << c.what << ", " << size;
      EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"m.dat", "m.zip"}))
          << c.what << ", " << size << ": no temporary file left";
    }
    // Whole, it replaces the file.
    writeFile(dir / "m.zip", archive::buildZipWrapper("m.dat", stream, size, crcOf(content)));
    // A sound wrapper in the same folder then does replace m.dat. So the refusals above came from
    // the damage, not from the existing file.
    EXPECT_EQ(zipex({"-Extract", "m.zip"}).exitCode, kExitOk) << size;
    EXPECT_EQ(readFile(dir / "m.dat"), content) << size;
  }
}

TEST_F(Zipex, ExtractsStoredAndDeflatedMembersMadeByTheZipTool) {
  REQUIRE_ZIP_TOOL();
  const std::vector<std::pair<std::string, Bytes>> files{
      {"big.bin", sampleBytes(300000, 6)}, {"small.txt", sampleBytes(40, 7)}, {"empty", {}}, {"sub/deep/n.dat", sampleBytes(999, 8)}};
  // As most archivers write them, local headers carry extra fields
  // (timestamps, Unix ids), longer than those of the central directory.
  const std::vector<std::pair<std::string, bool>> cases{{"-0", false}, {"-9", false}, {"-0", true}, {"-9", true}};
  // Stored (-0) and best compression (-9), each with and without extra fields, give four archives.
  for (const auto& [flags, extraFields] : cases) {
    SCOPED_TRACE(flags + (extraFields ? " with extra fields" : ""));
    const Bytes zip = zipTool(files, flags, extraFields);
    if (extraFields) {
      // Offset 28 of a local header holds its extra field length. With extraFields the first
      // member's length must be non-zero, or the case would test nothing new.
      ASSERT_GT(core::readU16le(&zip[find(zip, kLocal).at(0) + 28]), 0u);
    }
    writeFile(dir / "t.zip", zip);
    fs::create_directory(dir / "out");
    // Extraction runs in out, with the archive one folder up; so both a relative archive path and
    // nested member folders such as sub/deep are exercised.
    const auto r = zipex({"-Extract", "../t.zip"}, dir / "out");
    EXPECT_EQ(r.exitCode, kExitOk) << r.out;
    for (const auto& [name, bytes] : files) EXPECT_EQ(readFile(dir / "out" / name), bytes) << name;
    const auto list = zipex({"-l", "t.zip"});
    // The listing names the method: stored for -0, deflated for -9.
    EXPECT_NE(list.out.find(flags == "-0" ? "stored    big.bin" : "deflated  big.bin"), std::string::npos) << list.out;
    fs::remove_all(dir / "out");
  }
}

TEST_F(Zipex, ADamagedCrcFromTheZipToolIsReportedAndOthersStillExtract) {
  REQUIRE_ZIP_TOOL();
  Bytes zip = zipTool({{"a.txt", sampleBytes(5000, 9)}, {"b.txt", sampleBytes(5000, 10)}}, "-6");
  // Offset 16 of a central header is the CRC-32 field. XOR with 0x55 changes only its low byte,
  // and only in the directory.
  zip[find(zip, kCentral).at(0) + 16] ^= 0x55;  // a.txt's CRC in the central directory
  writeFile(dir / "t.zip", zip);
  const auto r = zipex({"-Extract", "t.zip"});
  EXPECT_EQ(r.exitCode, kExitMemberFailed);
  // Members are handled in archive order, and one failure does not stop the rest. The line for the
  // extracted member includes its byte count.
  EXPECT_EQ(r.out, "not extracted: a.txt (CRC-32 error)\nextracted: b.txt (5000 bytes)\nzipex: 1 member(s) not extracted\n");
  EXPECT_FALSE(fs::exists(dir / "a.txt"));
  EXPECT_EQ(readFile(dir / "b.txt"), sampleBytes(5000, 10));
}

TEST_F(Zipex, NamesThatWouldLeaveTheFolderAreRefused) {
  REQUIRE_ZIP_TOOL();
  Bytes zip = zipTool({{"aa/x", sampleBytes(100, 11)}, {"ok", sampleBytes(10, 12)}}, "-0");
  // Rename "aa/x" to "../x" in both headers.
  for (std::size_t at : {find(zip, kLocal).at(0) + 30, find(zip, kCentral).at(0) + 46}) {
    // A local header's name starts at offset 30 and a central header's at 46. Both are checked
    // first, because the new name must keep the length of 4.
    ASSERT_EQ(std::string(zip.begin() + at, zip.begin() + at + 4), "aa/x");
    std::copy_n("../x", 4, zip.begin() + at);
  }
  writeFile(dir / "t.zip", zip);
  fs::create_directory(dir / "out");
  // Run from out, so ../x would land in dir if it were written.
  const auto r = zipex({"-Extract", "../t.zip"}, dir / "out");
  EXPECT_EQ(r.exitCode, kExitMemberFailed);
  EXPECT_EQ(r.out, "not extracted: ../x (unsafe name)\nextracted: ok (10 bytes)\nzipex: 1 member(s) not extracted\n");
  EXPECT_FALSE(fs::exists(dir / "x"));
  EXPECT_EQ(listing(dir / "out"), std::vector<std::string>{"ok"});
}

TEST(ZipexNames, OnlyPlainPartsInsideTheFolder) {
  // safeRelativePath returns the relative path, or an empty string to refuse it. A trailing slash
  // is dropped; empty parts, "." and "..", absolute paths, backslashes, an empty name and an
  // embedded NUL are each refused.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"a.txt", "a.txt"}, {"sub/a.txt", "sub/a.txt"}, {"sub/", "sub"},   {"../a", ""},   {"/etc/passwd", ""},
      {"a/../../b", ""},  {"a//b", ""},               {"./a", ""},       {"a\\..\\b", ""}, {"", ""},
      {"/", ""},          {std::string("a\0b", 3), ""}};
  for (const auto& [name, expected] : cases) EXPECT_EQ(safeRelativePath(name), expected) << name;
}

TEST_F(Zipex, ASymbolicLinkWithTheMembersNameIsReplacedNotWrittenThrough) {
  const Bytes content = sampleBytes(2000, 13);
  writeFile(dir / "m.zip", archive::buildZipWrapper("m.dat", archive::implode(content, 1024), 2000, crcOf(content)));
  writeText(dir / "target", "outside");
  // m.dat starts as a symbolic link to target. Extraction must replace the link itself and leave
  // target's text unchanged.
  fs::create_symlink(dir / "target", dir / "m.dat");
  // A symbolic link in place of a folder on the member's path is refused.
  fs::create_directory(dir / "elsewhere");
  // sub is a link to a real folder, so a member under sub/ would land in elsewhere if the link
  // were followed.
  fs::create_directory_symlink(dir / "elsewhere", dir / "sub");
  writeFile(dir / "s.zip", archive::buildZipWrapper("sub/n.dat", archive::implode(content, 1024), 2000, crcOf(content)));

  EXPECT_EQ(zipex({"-Extract", "m.zip"}).exitCode, kExitOk);
  EXPECT_FALSE(fs::is_symlink(dir / "m.dat"));
  EXPECT_EQ(readFile(dir / "m.dat"), content);
  EXPECT_EQ(readText(dir / "target"), "outside");

  const auto r = zipex({"-Extract", "s.zip"});
  EXPECT_EQ(r.exitCode, kExitMemberFailed);
  EXPECT_NE(r.out.find("(a part of its path is not a plain folder)"), std::string::npos) << r.out;
  // elsewhere stays empty: nothing was written through the link.
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

TEST_F(Zipex, HeadersClaimingHugeSizesAreBounded) {
  // A few bytes that claim 4 GiB - 2 uncompressed: decoding stops at the
  // stream's end, in the memory of one block.
  const Bytes small = archive::implode(sampleBytes(100, 14), 1024);
  // 0xFFFFFFFE is 4 GiB minus 2, but the stream holds only 100 bytes of content. Decoding ends
  // with the stream and reports the size mismatch.
  writeFile(dir / "big.zip", archive::buildZipWrapper("big", small, 0xFFFFFFFEu, 0));
  auto r = zipex({"-Extract", "big.zip"});
  EXPECT_EQ(r.out, "not extracted: big (size differs from the header)\nzipex: 1 member(s) not extracted\n");
  // A compressed size that reaches past the central directory.
  Bytes zip = archive::buildZipWrapper("c", small, 100, 0);
  const std::size_t central = find(zip, kCentral).at(0);
  // Offsets 20 to 23 of a central header hold the compressed size. Writing 0x7FFFFFFF there makes
  // the member reach far past the end of the file.
  zip[central + 20] = 0xFF, zip[central + 21] = 0xFF, zip[central + 22] = 0xFF, zip[central + 23] = 0x7F;
  writeFile(dir / "c.zip", zip);
  r = zipex({"-Extract", "c.zip"});
  EXPECT_EQ(r.out, "not extracted: c (damaged local header)\nzipex: 1 member(s) not extracted\n");
}

TEST_F(Zipex, ArchiveAndCommandLineErrors) {
  writeText(dir / "plain.txt", "no zip here");
  Bytes cutDirectory = archive::buildZipWrapper("n", Bytes{1, 2, 3}, 3, 0);
  const std::size_t central = find(cutDirectory, kCentral).at(0);
  // Overwriting the first byte of the central header's signature leaves the directory unreadable,
  // which the -l case meets.
  cutDirectory[central] = 'X';  // the central header's signature
  writeFile(dir / "bad.zip", cutDirectory);
  struct Case {
    std::vector<std::string> args;
    std::string out;
    int exitCode;
  };
  const std::string usage =
      "zipex: extracts ZIP archives (stored, deflated and DCL imploded members)\n"
      "usage: zipex -Extract ARCHIVE.zip   extract every member into the current folder\n"
      "       zipex -l ARCHIVE.zip         list the members\n";
  // A wrong argument count or an unknown switch prints the usage. A lower-case -extract is
  // accepted as -Extract, so it gets as far as opening the archive. Each of these exits with
  // kExitFailed, apart from member failures.
  const std::vector<Case> cases{
      {{}, usage, kExitFailed},
      {{"-x", "plain.txt"}, usage, kExitFailed},
      {{"-Extract"}, usage, kExitFailed},
      {{"-extract", "missing.zip"}, "zipex: cannot open missing.zip: No such file or directory\n", kExitFailed},
      {{"-Extract", "plain.txt"}, "zipex: plain.txt: not a ZIP archive\n", kExitFailed},
      {{"-l", "bad.zip"}, "zipex: bad.zip: damaged central directory\n", kExitFailed},
  };
  for (const auto& c : cases) {
    const auto r = zipex(c.args);
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << testing::PrintToString(c.args);
  }
}

TEST_F(Zipex, SampleArchiveThroughWrappers) {
  // Every member of the sample archive, wrapped as the explorer wraps it and
  // extracted by zipex, comes out as the fixture says.
  const fs::path pak = testsupport::fixture("game/sample.pak");
  for (const auto& e : pakEntries(pak)) {
    const std::string& name = e.name;
    ASSERT_TRUE(archive::ExtractMember(dir.path().string() + "/", pak.string(), name, e.packedSize, e.originalSize, e.offset)) << name;
    // Stored members come out as plain files, with no wrapper; only the others go through zipex.
    // Each wrapper is removed after extraction.
    if (!e.isStored()) {
      const auto r = zipex({"-Extract", name + ".zip"});
      EXPECT_EQ(r.exitCode, kExitOk) << name << r.out;
      fs::remove(dir / (name + ".zip"));
    }
    // Either way, the resulting file must equal the fixture's copy of that member.
    EXPECT_EQ(readFile(dir / name), readFile(testsupport::fixture("game/sample.pak.d/" + name))) << name;
  }
}

}  // namespace
}  // namespace zen::zipex
