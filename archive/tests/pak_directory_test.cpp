/*
 * Tests readPakDirectory and PakDirectoryReader against archives built by buildPak, against
 * hand-edited byte images and against the sample fixture. The reader parses a 20-byte header, then
 * entries of 16 fixed bytes plus the name. It returns nothing when the header cannot be read. When
 * the directory ends before the count in the header, it keeps every whole entry and marks the
 * directory truncated. dataInFile tells whether an entry's offset and sizes place its data inside
 * the file.
 */
#include "archive/pak_directory.h"

#include <gtest/gtest.h>

#include "archive/pak_writer.h"
#include "core/little_endian.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::archive {
namespace {

using testsupport::Bytes;

class PakDirectoryTest : public ::testing::Test {
 protected:
  // Writes the bytes to the same file in the fixture's temp dir, replacing the previous archive,
  // and reads its directory back.
  std::optional<PakDirectory> read(const Bytes& archive) {
    testsupport::writeFile(dir / "a.pak", archive);
    return readPakDirectory((dir / "a.pak").string());
  }
  testsupport::TempDir dir;
};

TEST_F(PakDirectoryTest, ReadsWhatTheWriterWrote) {
  const auto d = read(buildPak({storedMember("a.btm", Bytes(1000, 7)), {"b.msh", Bytes(500, 1), 1800},
                                storedMember("c", {})}));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->header.magic, 28273u);
  EXPECT_EQ(d->header.classId, 0x097DD4D3u);
  ASSERT_EQ(d->entries.size(), 3u);
  EXPECT_FALSE(d->truncated);
  // Member data follows the directory: 20 header bytes, then 16 fixed bytes plus the name for each
  // entry, here 20 + 21 + 21 + 17 = 79.
  const std::int32_t dataStart = 20 + (16 + 5) * 2 + (16 + 1);
  EXPECT_EQ(d->entries[0].name, "a.btm");
  EXPECT_EQ(d->entries[0].offset, dataStart);
  EXPECT_TRUE(d->entries[0].isStored());
  EXPECT_EQ(d->entries[1].offset, dataStart + 1000);
  // b.msh has 500 packed bytes but claims 1800 original, so it does not count as stored.
  EXPECT_FALSE(d->entries[1].isStored());
  EXPECT_EQ(d->entries[1].originalSize, 1800);
  EXPECT_EQ(d->entries[2].packedSize, 0);
  EXPECT_TRUE(d->entries[2].isStored());
}

// No members, or only empty ones: the file ends with the directory, the last
// entry's last byte being the file's last byte.
TEST_F(PakDirectoryTest, EmptyArchiveAndArchivesOfEmptyMembers) {
  // No members, one member, and three empty members whose names differ in length.
  const std::vector<std::vector<std::string>> cases = {{}, {"a"}, {"a", "bb", "empty.btm"}};
  for (const auto& names : cases) {
    std::vector<PakMember> members;
    for (const std::string& name : names) members.push_back(storedMember(name, {}));
    const auto d = read(buildPak(members));
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->truncated) << names.size() << " members";
    ASSERT_EQ(d->entries.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(d->entries[i].name, names[i]);
      EXPECT_EQ(d->entries[i].packedSize, 0);
      EXPECT_EQ(d->entries[i].originalSize, 0);
    }
  }
}

TEST_F(PakDirectoryTest, ShortHeaderIsNoDirectory) {
  Bytes archive = buildPak({});
  // One byte short of the header, which must be rejected, as must a file that does not exist.
  archive.resize(19);
  EXPECT_FALSE(read(archive));
  EXPECT_FALSE(readPakDirectory((dir / "missing.pak").string()));
}

TEST_F(PakDirectoryTest, DirectoryEndingEarlyKeepsTheWholeEntries) {
  Bytes archive = buildPak({storedMember("one", Bytes(3)), storedMember("two", Bytes(3))});
  // Byte 16 holds the entry count; the two real entries read whole, and the third read runs into
  // the end of the file.
  archive[16] = 200;  // claims 200 entries
  auto d = read(archive);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->entries.size(), 2u) << "the member data reads as a third, cut-off entry";
  EXPECT_TRUE(d->truncated);

  // A name length far past the end of the file allocates nothing and ends the directory.
  Bytes huge = buildPak({storedMember("x", Bytes(3))});
  // The first entry starts at byte 20, and these four bytes give its name an enormous length.
  huge[20] = huge[21] = huge[22] = huge[23] = 0xFF;
  d = read(huge);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->entries.empty());
  EXPECT_TRUE(d->truncated);
}

TEST_F(PakDirectoryTest, DataOutsideTheFileIsRecognised) {
  const Bytes archive = buildPak({storedMember("m", Bytes(10))});
  testsupport::writeFile(dir / "a.pak", archive);
  std::FILE* f = std::fopen((dir / "a.pak").c_str(), "rb");
  PakDirectoryReader reader(f);
  PakEntry e;
  ASSERT_TRUE(reader.next(e));
  EXPECT_TRUE(reader.dataInFile(e));
  const std::int32_t size = static_cast<std::int32_t>(archive.size());
  // Data ending exactly at the end of the file fits and one byte later does not; an empty member
  // at the very end fits; a negative offset, packed size or original size does not.
  for (auto [offset, packed, original, inFile] : {std::tuple{size - 10, 10, 10, true}, {size - 9, 10, 10, false},
                                                  {size, 0, 0, true}, {-1, 1, 1, false}, {0, -5, -5, false},
                                                  {0, 5, -1, false}}) {
    e.offset = offset;
    e.packedSize = packed;
    e.originalSize = original;
    EXPECT_EQ(reader.dataInFile(e), inFile) << offset << " " << packed << " " << original;
  }
  std::fclose(f);
}

TEST(PakDirectoryFixture, SampleArchive) {
  const auto d = readPakDirectory(testsupport::fixture("game/sample.pak").string());
  ASSERT_TRUE(d);
  ASSERT_EQ(d->entries.size(), 8u);
  EXPECT_EQ(d->entries[5].name, "NOEXT");
  EXPECT_EQ(d->entries[0].offset, d->entries[7].offset) << "rose.btm and alias.btm share their data";
}

}  // namespace
}  // namespace zen::archive
