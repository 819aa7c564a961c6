/*
 * Tests the wrapper layout buildZipWrapper writes around an implode stream, the CRC explodedCrc32
 * derives by decoding, and ExtractMember. ExtractMember writes a stored member under its own name,
 * and an imploded member (packed size differing from original size) as a "<name>.zip" wrapper. Bad
 * names, ranges, archives and destinations must leave every file untouched.
 */
#include "archive/zip_wrapper.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "archive/pak_writer.h"
#include "core/little_endian.h"
#include "testsupport/temp_dir.h"

namespace zen::archive {
namespace {

using core::readU16le;
using core::readU32le;
using testsupport::Bytes;

const Bytes kAiaiStream{0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F};  // explodes to "AIAIAIAIAIAIA"

// Sizes: local header 30 + name 5 + data 500 = 535, where the central header starts; central
// header 46 + name 5 = 51; end record 22; 535 + 51 + 22 = 608.
TEST(ZipWrapper, LayoutOfAFiveByteNameAround500Bytes) {
  const Bytes stream(500, 0xEE);
  const Bytes zip = buildZipWrapper("b.msh", stream, 1800, 0);
  ASSERT_EQ(zip.size(), 608u);
  // Compressed then uncompressed size, little-endian: 500 is F4 01 and 1800 is 08 07.
  EXPECT_EQ(Bytes(zip.begin() + 18, zip.begin() + 26), (Bytes{0xF4, 0x01, 0x00, 0x00, 0x08, 0x07, 0x00, 0x00}));
  EXPECT_TRUE(std::equal(ZipLocalHead.begin(), ZipLocalHead.end(), zip.begin()));
  EXPECT_EQ(readU32le(&zip[26]), 5u) << "name length and empty extra field as one 32-bit value";
  EXPECT_EQ(std::string(zip.begin() + 30, zip.begin() + 35), "b.msh");
  EXPECT_TRUE(std::equal(stream.begin(), stream.end(), zip.begin() + 35));

  const std::size_t central = 535;
  EXPECT_TRUE(std::equal(ZipCentralHead.begin(), ZipCentralHead.end(), zip.begin() + central));
  // Central header fields: compressed size at 20, uncompressed size at 24, name length at 28, name
  // from 46.
  EXPECT_EQ(readU32le(&zip[central + 20]), 500u);
  EXPECT_EQ(readU32le(&zip[central + 24]), 1800u);
  EXPECT_EQ(readU16le(&zip[central + 28]), 5u);
  EXPECT_TRUE(std::equal(ZipCentralTail.begin(), ZipCentralTail.end(), zip.begin() + central + 30));
  EXPECT_EQ(std::string(zip.begin() + central + 46, zip.begin() + central + 51), "b.msh");

  // The end record follows the central header's 51 bytes, gives the central directory's size and
  // offset, and ends with a zero comment length.
  const std::size_t end = central + 51;
  EXPECT_TRUE(std::equal(ZipEndHead.begin(), ZipEndHead.end(), zip.begin() + end));
  EXPECT_EQ(readU32le(&zip[end + 12]), 51u) << "central directory size";
  EXPECT_EQ(readU32le(&zip[end + 16]), 535u) << "central directory offset";
  EXPECT_EQ(readU16le(&zip[end + 20]), 0u);
}

TEST(ZipWrapper, EmptyName) {
  // With no name the wrapper is just the three fixed records, 30 + 46 + 22 = 98, plus the 7 data
  // bytes; 30 + 7 + 28 is the central header's name length.
  const Bytes zip = buildZipWrapper("", Bytes(7, 1), 9, 0);
  ASSERT_EQ(zip.size(), 98u + 7);
  EXPECT_EQ(readU32le(&zip[26]), 0u);
  EXPECT_EQ(readU16le(&zip[30 + 7 + 28]), 0u);
}

TEST(ZipWrapper, CrcFieldsCarryTheExplodedMembersCrc) {
  const std::string text = "AIAIAIAIAIAIA";
  const auto expected = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), 13));
  EXPECT_EQ(explodedCrc32(kAiaiStream, 13), expected);
  const Bytes zip = buildZipWrapper("x", kAiaiStream, 13, expected);
  // The local header holds the CRC at 14; the central header starts at 30 + 1 + 8 = 39 and holds
  // it at 16 from there.
  EXPECT_EQ(readU32le(&zip[14]), expected);
  EXPECT_EQ(readU32le(&zip[30 + 1 + 8 + 16]), expected);

  // Streams that do not explode cleanly to the original size keep 0.
  EXPECT_EQ(explodedCrc32(kAiaiStream, 12), 0u) << "more bytes than the original size";
  EXPECT_EQ(explodedCrc32(kAiaiStream, 14), 0u) << "fewer bytes than the original size";
  EXPECT_EQ(explodedCrc32(Bytes(kAiaiStream.begin(), kAiaiStream.end() - 1), 13), 0u) << "no end mark";
  EXPECT_EQ(explodedCrc32(Bytes{0x01, 0x04}, 0), 0u) << "refused header";
  // "A", then a copy of two bytes from two back: the first lies before the stream.
  EXPECT_EQ(explodedCrc32(Bytes{0x00, 0x04, 0x82, 0xF6, 0x02, 0xFE, 0x01}, 3), 0u) << "copy from before the start";
  // The valid variant shows that the zero above comes from the refused copy, not from the stream's
  // shape.
  EXPECT_NE(explodedCrc32(Bytes{0x00, 0x04, 0x82, 0x76, 0x02, 0xFE, 0x01}, 3), 0u) << "the same copy from one back";
}

class ExtractMemberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pak = (dir / "a.pak").string();
    // The middle member's packed size (8) differs from its original size (13), which makes it
    // imploded; "c" is stored and empty.
    testsupport::writeFile(pak, buildPak({storedMember("a.btm", Bytes(1000, 7)), {"b.msh", kAiaiStream, 13},
                                          storedMember("c", {})}));
    dest = (dir / "out").string() + "/";
    std::filesystem::create_directory(dest);
  }
  // Offsets as the archive lays them out.
  static constexpr std::int32_t kA = 20 + 21 + 21 + 17, kB = kA + 1000, kC = kB + 8;
  testsupport::TempDir dir;
  std::string pak, dest;
};

TEST_F(ExtractMemberTest, StoredMemberIsWrittenAsItIs) {
  // A wrapper already next to a stored member's output must survive.
  testsupport::writeText(dest + "a.btm.zip", "keep");
  ASSERT_TRUE(ExtractMember(dest, pak, "a.btm", 1000, 1000, kA));
  EXPECT_EQ(testsupport::readFile(dest + "a.btm"), Bytes(1000, 7));
  EXPECT_EQ(testsupport::readText(dest + "a.btm.zip"), "keep") << "no wrapper is deleted for a stored member";
  ASSERT_TRUE(ExtractMember(dest, pak, "c", 0, 0, kC));
  EXPECT_TRUE(testsupport::readFile(dest + "c").empty());
}

TEST_F(ExtractMemberTest, ImplodedMemberBecomesAWrapperAndReplacesTheOwnName) {
  // Both names are taken beforehand: the wrapper is overwritten with exactly what buildZipWrapper
  // gives, and the plain-name file is deleted.
  testsupport::writeText(dest + "b.msh", "old");
  testsupport::writeText(dest + "b.msh.zip", "old wrapper");
  ASSERT_TRUE(ExtractMember(dest, pak, "b.msh", 8, 13, kB));
  EXPECT_FALSE(std::filesystem::exists(dest + "b.msh"));
  EXPECT_EQ(testsupport::readFile(dest + "b.msh.zip"),
            buildZipWrapper("b.msh", kAiaiStream, 13, explodedCrc32(kAiaiStream, 13)));
}

TEST_F(ExtractMemberTest, UnreadableOrUnsafeMembersTouchNothing) {
  testsupport::writeText(dir / "victim", "safe");
  testsupport::writeText(dest + "b.msh", "mine");
  // Names with a parent step, a separator or nothing at all are refused.
  EXPECT_FALSE(ExtractMember(dest, pak, "../victim", 1000, 1000, kA));
  EXPECT_FALSE(ExtractMember(dest, pak, "sub/x", 1000, 1000, kA));
  EXPECT_FALSE(ExtractMember(dest, pak, "", 1000, 1000, kA));
  // c has no data and kC is the end of the file, so 8 bytes from kC + 1 run past it.
  EXPECT_FALSE(ExtractMember(dest, pak, "b.msh", 8, 13, kC + 1)) << "data past the end of the archive";
  EXPECT_FALSE(ExtractMember(dest, pak, "b.msh", -8, 13, kB));
  EXPECT_FALSE(ExtractMember(dest, (dir / "missing.pak").string(), "b.msh", 8, 13, kB));
  EXPECT_FALSE(ExtractMember(dest, pak, std::string(kZipMaxNameLength + 1, 'n'), 8, 13, kB));
  // After every refusal the files outside and inside the destination are as they were, and no
  // wrapper was made.
  EXPECT_EQ(testsupport::readText(dir / "victim"), "safe");
  EXPECT_EQ(testsupport::readText(dest + "b.msh"), "mine");
  EXPECT_FALSE(std::filesystem::exists(dest + "b.msh.zip"));
}

TEST_F(ExtractMemberTest, AMemberNeverReplacesItsArchive) {
  // Extracted into the archive's own folder (named another way): a stored and
  // an imploded member with the archive's name, and an imploded member whose
  // wrapper would take the archive's name.
  const std::string folder = (dir.path() / "out/..").string() + "/";
  const std::string wrapperNamed = (dir / "b.msh.zip").string();
  std::filesystem::copy_file(pak, wrapperNamed);
  const struct {
    std::string archive;
    const char* member;
    std::int32_t packed, original, offset;
  } cases[] = {
      {pak, "a.pak", 1000, 1000, kA},
      {pak, "a.pak", 8, 13, kB},
      {wrapperNamed, "b.msh", 8, 13, kB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.member) + (c.packed == c.original ? ", stored" : ", imploded"));
    const Bytes before = testsupport::readFile(c.archive);
    EXPECT_FALSE(ExtractMember(folder, c.archive, c.member, c.packed, c.original, c.offset));
    ASSERT_TRUE(std::filesystem::exists(c.archive));
    EXPECT_EQ(testsupport::readFile(c.archive), before);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "a.pak.zip"));
}

TEST_F(ExtractMemberTest, UnwritableDestinationIsFalse) {
  EXPECT_FALSE(ExtractMember((dir / "no-such-folder").string() + "/", pak, "b.msh", 8, 13, kB));
  EXPECT_FALSE(ExtractMember((dir / "no-such-folder").string() + "/", pak, "a.btm", 1000, 1000, kA));
  // The overload with whyNot reports the errno text; a missing folder gives ENOENT.
  std::string whyNot;
  EXPECT_FALSE(ExtractMember((dir / "no-such-folder").string() + "/", pak, "a.btm", 1000, 1000, kA, whyNot));
  EXPECT_EQ(whyNot, std::strerror(ENOENT));
}

// Only files and links are replaced: a folder with the member's name stays,
// and a folder in the way of the output is a failure, with its reason.
TEST_F(ExtractMemberTest, FoldersAreNeverDeleted) {
  // A folder named b.msh is not removed, yet the imploded extraction succeeds because its output
  // is b.msh.zip.
  std::filesystem::create_directory(dest + "b.msh");
  ASSERT_TRUE(ExtractMember(dest, pak, "b.msh", 8, 13, kB));
  EXPECT_TRUE(std::filesystem::is_directory(dest + "b.msh"));
  EXPECT_TRUE(std::filesystem::is_regular_file(dest + "b.msh.zip"));

  // For a stored member the folder is the output's own path, so writing fails with EISDIR and the
  // folder stays.
  std::filesystem::create_directory(dest + "a.btm");
  std::string whyNot;
  EXPECT_FALSE(ExtractMember(dest, pak, "a.btm", 1000, 1000, kA, whyNot));
  EXPECT_EQ(whyNot, std::strerror(EISDIR));
  EXPECT_TRUE(std::filesystem::is_directory(dest + "a.btm"));
}

// Links with the output's name are replaced as names; what they point at stays.
TEST_F(ExtractMemberTest, LinksAreReplacedNotWrittenThrough) {
  testsupport::writeText(dir / "victim", "safe");
  std::filesystem::create_symlink(dir / "victim", dest + "a.btm");
  std::filesystem::create_symlink(dir / "victim", dest + "b.msh.zip");
  std::filesystem::create_symlink(dir / "victim", dest + "b.msh");
  ASSERT_TRUE(ExtractMember(dest, pak, "a.btm", 1000, 1000, kA));
  ASSERT_TRUE(ExtractMember(dest, pak, "b.msh", 8, 13, kB));
  EXPECT_EQ(testsupport::readFile(dest + "a.btm"), Bytes(1000, 7));
  EXPECT_FALSE(std::filesystem::is_symlink(dest + "b.msh.zip"));
  // symlink_status looks at the link itself, so this proves the link named b.msh is gone, not just
  // its target.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dest + "b.msh")));
  // victim keeps its text, so nothing was written through any of the links.
  EXPECT_EQ(testsupport::readText(dir / "victim"), "safe");
}

}  // namespace
}  // namespace zen::archive
