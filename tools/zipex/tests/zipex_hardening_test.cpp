// zipex against archives built to mislead: entries that share one member's
// data, a CRC field of 0 on a damaged stored member (only the explorer's
// imploded wrappers go without a CRC), and a file size limit.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "core/little_endian.h"
#include "testsupport/fixtures.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"
#include "tools/zipex/zipex.h"

namespace zen::zipex {
namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;

// Little-endian field writers: put16 appends the low byte first, and put32 writes the low half
// first. So 0x04034B50 becomes the bytes 50 4B 03 04.
void put16(Bytes& out, std::uint16_t v) { out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
void put32(Bytes& out, std::uint32_t v) { put16(out, std::uint16_t(v)), put16(out, std::uint16_t(v >> 16)); }

// CRC-32 as zlib computes it, starting from zlib's initial value.
std::uint32_t crcOf(const Bytes& bytes) {
  return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

// One member as laid into the archive. Its crc is taken as given, not computed, so a case can
// store a wrong CRC or 0.
struct StoredMember {
  std::string name;
  Bytes data;
  std::uint32_t crc;
};

// A stored member's local header and name.
void putLocalHeader(Bytes& zip, const std::string& name, std::size_t size, std::uint32_t crc) {
  // Fields in order: signature, version needed 10, flags 0, method 0 (stored), time and date 0,
  // and the CRC. Both sizes are equal because the member is stored. The extra field length is 0,
  // which keeps the fixed part at 30 bytes.
  put32(zip, 0x04034B50), put16(zip, 10), put16(zip, 0), put16(zip, 0), put32(zip, 0), put32(zip, crc);
  put32(zip, std::uint32_t(size)), put32(zip, std::uint32_t(size));
  put16(zip, std::uint16_t(name.size())), put16(zip, 0);
  zip.insert(zip.end(), name.begin(), name.end());
}

// One central directory record; several records may carry the same offset and so point at one
// local header.
struct CentralEntry {
  std::string name;
  std::uint32_t offset;  // of its local header
  std::size_t size;
  std::uint32_t crc;
};

// Appends one central record per entry, then the end-of-central-directory record. The record's
// entry counts, directory size and start offset all come from what was written here; the disk
// numbers and comment length are 0.
void putCentralDirectory(Bytes& zip, const std::vector<CentralEntry>& entries) {
  const auto directory = static_cast<std::uint32_t>(zip.size());
  for (const CentralEntry& e : entries) {
    put32(zip, 0x02014B50), put16(zip, 20), put16(zip, 10), put16(zip, 0), put16(zip, 0), put32(zip, 0);
    put32(zip, e.crc), put32(zip, std::uint32_t(e.size)), put32(zip, std::uint32_t(e.size));
    put16(zip, std::uint16_t(e.name.size())), put16(zip, 0), put16(zip, 0), put16(zip, 0), put16(zip, 0);
    put32(zip, 0), put32(zip, e.offset);
    zip.insert(zip.end(), e.name.begin(), e.name.end());
  }
  // The directory size is measured before the end record is appended, so it excludes that record.
  const auto size = static_cast<std::uint32_t>(zip.size()) - directory;
  put32(zip, 0x06054B50), put16(zip, 0), put16(zip, 0), put16(zip, std::uint16_t(entries.size()));
  put16(zip, std::uint16_t(entries.size())), put32(zip, size), put32(zip, directory), put16(zip, 0);
}

// A ZIP of stored members, then one central entry for each of `central`:
// a name and the member whose local header it points at.
Bytes storedZip(const std::vector<StoredMember>& members, const std::vector<std::pair<std::string, int>>& central) {
  // Each member's local header offset is recorded as it is laid down, so central entries can refer
  // to members by index.
  Bytes zip;
  std::vector<std::uint32_t> offsets;
  for (const StoredMember& m : members) {
    offsets.push_back(static_cast<std::uint32_t>(zip.size()));
    putLocalHeader(zip, m.name, m.data.size(), m.crc);
    zip.insert(zip.end(), m.data.begin(), m.data.end());
  }
  std::vector<CentralEntry> entries;
  // Each central entry copies the size and CRC of the member it points at. So an entry such as
  // copy1, pointing at member 0, looks valid on its own; only its overlap with big gives it away.
  for (const auto& [name, index] : central) {
    const StoredMember& m = members[static_cast<std::size_t>(index)];
    entries.push_back({name, offsets[static_cast<std::size_t>(index)], m.data.size(), m.crc});
  }
  putCentralDirectory(zip, entries);
  return zip;
}

// Member "a", whose data ends with the local header of member "b"; b's own
// data follows a's. No data is shared, but b's header is a's data.
Bytes headerInsideAnotherMembersData(const Bytes& aText, const Bytes& bData) {
  Bytes aData = aText;
  putLocalHeader(aData, "b", bData.size(), crcOf(bData));
  Bytes zip;
  putLocalHeader(zip, "a", aData.size(), crcOf(aData));
  zip.insert(zip.end(), aData.begin(), aData.end());
  zip.insert(zip.end(), bData.begin(), bData.end());
  // b's header starts after a's 30-byte fixed header, a's one-letter name and the text part of a's
  // data. With 40000 bytes of text that is 30 + 1 + 40000 = 40031.
  const auto bHeader = static_cast<std::uint32_t>(30 + 1 + aText.size());
  putCentralDirectory(zip, {{"a", 0, aData.size(), crcOf(aData)}, {"b", bHeader, bData.size(), crcOf(bData)}});
  return zip;
}

// The names in `dir`, sorted.
std::vector<std::string> listing(const fs::path& dir) {
  // Sorted so that comparisons do not depend on the order of directory iteration.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ZipexHardening, MisleadingArchivesExtractOnlyWhatIsSound) {
  const Bytes text(40000, 'z');
  const Bytes empty;
  // damaged differs from text in one byte, so its true CRC is not text's. The case stores 0 in the
  // CRC field, and that must not turn the check off.
  Bytes damaged = text;
  damaged[100] = 'y';
  // In the first case, "own" has the same bytes as big but its own data, so equal content alone is
  // not overlap. copy1 and copy2 both point at big; neither is written, and the expected line
  // names copy1. The last case shows that a stored CRC of 0 is accepted when it is the true one,
  // since the CRC-32 of no bytes is 0.
  const struct {
    const char* what;
    Bytes zip;
    std::vector<std::string> written;
    std::string said;
    int status;
  } cases[] = {
      {"entries sharing one member's data",
       storedZip({{"big", text, crcOf(text)}, {"own", text, crcOf(text)}}, {{"big", 0}, {"own", 1}, {"copy1", 0}, {"copy2", 0}}),
       {"big", "own", "z.zip"}, "not extracted: copy1 (its data overlaps that of big)\n", kExitMemberFailed},
      {"a local header inside another member's data", headerInsideAnotherMembersData(text, Bytes(500, 'b')),
       {"a", "z.zip"}, "not extracted: b (its data overlaps that of a)\n", kExitMemberFailed},
      {"a CRC field of 0 on a damaged member", storedZip({{"m", damaged, 0}}, {{"m", 0}}), {"z.zip"},
       "not extracted: m (CRC-32 error)\n", kExitMemberFailed},
      {"an empty member, whose CRC is 0", storedZip({{"e", empty, 0}}, {{"e", 0}}), {"e", "z.zip"},
       "extracted: e (0 bytes)\n", kExitOk},
  };
  // Each case gets a fresh folder, so the listing must hold exactly the members expected plus
  // z.zip itself.
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "z.zip", c.zip);
    // zipex runs as a separate process in that folder. Only the line about the misleading member
    // is searched for, not the whole output.
    const auto r = testsupport::runProgram(testsupport::program("zipex"), {"-Extract", "z.zip"}, dir.path());
    EXPECT_EQ(r.exitCode, c.status) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << c.what << "\n" << r.out;
    EXPECT_EQ(listing(dir.path()), c.written) << c.what;
  }
}

// The child process may write at most 16 KiB per file while the member holds 64 KiB, so writing it
// fails partway.
TEST(ZipexHardening, AFileSizeLimitFailsTheMemberWithAMessageAndLeavesNoTemporaryFile) {
  testsupport::TempDir dir;
  const Bytes text(64 * 1024, 'z');
  testsupport::writeFile(dir / "z.zip", storedZip({{"m", text, crcOf(text)}}, {{"m", 0}}));
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.fileSizeLimit = 16 * 1024;
  const auto r = testsupport::runProgram(testsupport::program("zipex"), {"-Extract", "z.zip"}, options);
  EXPECT_EQ(r.exitCode, kExitMemberFailed) << r.out << r.err;
  EXPECT_NE(r.out.find("not extracted: m (" ), std::string::npos) << r.out;
  // The system's own message for the failed write must appear in the member's line.
  EXPECT_NE(r.out.find("File too large"), std::string::npos) << r.out;
  // Only the archive remains: neither a partial member nor a temporary file is left behind.
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"z.zip"});
}

}  // namespace
}  // namespace zen::zipex
