/*
 * Tests decodeMember, which reads one archive member from an open file, given the file's size and
 * a directory entry. It hands the decoded blocks to a sink that may refuse them and reports an
 * outcome, which memberDecodeMessage turns into words. decodeEntry opens the archive, makes both
 * calls and gathers the result, the bytes and the message. The tests check these against the
 * extracted fixture files, against entries edited to lie about their offset or sizes, and against
 * a sink that refuses its first block.
 */
#include "archive/member_decoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "archive/implode.h"
#include "archive/pak_directory.h"
#include "archive/pak_writer.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::archive {
namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The outcome, every byte the sink accepted, and the words memberDecodeMessage gives for that
// outcome.
struct Decoded {
  MemberDecodeResult result;
  Bytes bytes;
  std::string message;
};

Decoded decodeEntry(const fs::path& archive, const PakEntry& entry) {
  File file(std::fopen(archive.c_str(), "rb"), &std::fclose);
  // The file size is passed on separately so decodeMember can test the entry's offset and sizes
  // against it.
  const std::uint64_t size = fs::file_size(archive);
  Decoded d;
  // The sink appends each block and always accepts, so any early end comes from the decoder, not
  // from the sink.
  d.result = decodeMember(file.get(), size, entry, [&](auto block) {
    d.bytes.insert(d.bytes.end(), block.begin(), block.end());
    return true;
  });
  // The message is built from the result, the entry and the file size, so an edited entry is
  // described in its own terms.
  d.message = memberDecodeMessage(d.result, entry, size);
  return d;
}

// Every member of the fixture decodes to what arcex wrote for it.
TEST(MemberDecoding, EveryMemberOfTheSampleEqualsArcexOutput) {
  const fs::path archive = testsupport::fixture("game/sample.pak");
  const auto directory = readPakDirectory(archive.string());
  ASSERT_TRUE(directory);
  ASSERT_EQ(directory->entries.size(), 8u);
  for (const PakEntry& entry : directory->entries) {
    const Decoded d = decodeEntry(archive, entry);
    EXPECT_TRUE(d.result.ok()) << entry.name << ": " << d.message;
    EXPECT_EQ(d.bytes, readFile(testsupport::fixture("game/sample.pak.d/" + entry.name))) << entry.name;
  }
}

// Directory entries that lie and streams that break: the outcome, the words
// for it, and exactly the bytes decoded before the trouble.
TEST(MemberDecoding, LyingEntriesAndBrokenStreamsSayWhat) {
  Bytes text;
  // 3000 bytes from a six-byte pattern whose letters rise by one every 600 bytes, so byte 600 is
  // 'a' + 1 = 'b'; repetitive enough that the stream comes out smaller, as asserted below.
  for (int i = 0; i < 3000; ++i) text.push_back(static_cast<std::uint8_t>("abcabd"[i % 6] + i / 600));
  const Bytes stream = implode(text, 1024);
  ASSERT_LT(stream.size(), text.size());
  Bytes broken = stream;
  broken[0] = 7;  // no literal mode
  // The first half of the stream: a valid prefix that decodes part of the text and then runs out.
  const Bytes cut(stream.begin(), stream.begin() + static_cast<long>(stream.size() / 2));

  struct Case {
    const char* what;
    Bytes data;
    // offsetShift is added to the written entry's offset, while packedSize and originalSize
    // replace its sizes outright.
    std::int64_t offsetShift, packedSize, originalSize;
    MemberDecodeOutcome outcome;
    const char* messageStart;
    std::size_t produced;  // bytes given to the sink
  };
  const auto n = static_cast<std::int64_t>(stream.size());
  const Case cases[] = {
      {"clean", stream, 0, n, 3000, MemberDecodeOutcome::Complete, "", 3000},
      {"directory says less", stream, 0, n, 1000, MemberDecodeOutcome::Longer, "It decodes to more than the 1000", 1000},
      {"directory says more", stream, 0, n, 5000, MemberDecodeOutcome::Short, "The stream ends after 3000 of the 5000", 3000},
      {"broken header", broken, 0, n, 3000, MemberDecodeOutcome::DecodeError, "Error: Bad header.", 0},
      {"cut stream", cut, 0, static_cast<std::int64_t>(cut.size()), 3000, MemberDecodeOutcome::Short, "The stream ends", 0},
      {"data past the file", stream, 0, n + 1, 3000, MemberDecodeOutcome::OutsideArchive, "Its directory entry lies", 0},
      {"offset past the file", stream, 100000, n, 3000, MemberDecodeOutcome::OutsideArchive, "Its directory entry lies", 0},
      {"negative size", stream, 0, n, -1, MemberDecodeOutcome::OutsideArchive, "Its directory entry lies: a negative", 0},
      {"stored past the file", text, 0, 3001, 3001, MemberDecodeOutcome::OutsideArchive, "Its directory entry lies", 0},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const fs::path archive = dir / "a.pak";
    // Each case writes a fresh one-member archive holding its data, then reads the entry back so
    // the edits start from the real offset.
    writeFile(archive, buildPak({{"m", c.data, static_cast<std::uint32_t>(c.data.size())}}));
    PakEntry entry = readPakDirectory(archive.string())->entries.at(0);
    entry.offset += static_cast<std::int32_t>(c.offsetShift);
    entry.packedSize = static_cast<std::int32_t>(c.packedSize);
    entry.originalSize = static_cast<std::int32_t>(c.originalSize);
    const Decoded d = decodeEntry(archive, entry);
    EXPECT_EQ(d.result.outcome, c.outcome) << c.what;
    // rfind at position 0 only checks that the message begins with messageStart; the clean case's
    // empty start matches any message.
    EXPECT_EQ(d.message.rfind(c.messageStart, 0), 0u) << c.what << ": " << d.message;
    // How much the cut stream yields depends on where the half falls, so only a non-empty proper
    // prefix of the text is required.
    if (c.outcome == MemberDecodeOutcome::Short && c.data == cut) {
      EXPECT_GT(d.bytes.size(), 0u) << c.what;
      EXPECT_LT(d.bytes.size(), 3000u) << c.what;
      EXPECT_TRUE(std::equal(d.bytes.begin(), d.bytes.end(), text.begin())) << c.what;
    } else {
      EXPECT_EQ(d.bytes, Bytes(text.begin(), text.begin() + static_cast<long>(c.produced))) << c.what;
    }
    // In every case, produced in the result must count exactly the bytes the sink received.
    EXPECT_EQ(d.result.produced, d.bytes.size()) << c.what;
  }
}

// A sink that refuses its first block must end each member with Stopped after exactly one call;
// empty members are skipped, leaving only members with bytes to hand over.
TEST(MemberDecoding, ASinkThatRefusesStopsTheWork) {
  const fs::path archive = testsupport::fixture("game/sample.pak");
  const auto directory = readPakDirectory(archive.string());
  ASSERT_TRUE(directory);
  for (const PakEntry& entry : directory->entries) {
    if (entry.originalSize == 0) continue;
    File file(std::fopen(archive.c_str(), "rb"), &std::fclose);
    int calls = 0;
    // The comma expression counts the call, then refuses the block.
    const auto result = decodeMember(file.get(), fs::file_size(archive), entry, [&](auto) { return ++calls, false; });
    EXPECT_EQ(result.outcome, MemberDecodeOutcome::Stopped) << entry.name;
    EXPECT_EQ(calls, 1) << entry.name;
  }
}

}  // namespace
}  // namespace zen::archive
