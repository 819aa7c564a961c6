#include "archive/zip_as_pak.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "archive/implode.h"
#include "archive/pak_directory.h"
#include "archive/zip_wrapper.h"
#include "testsupport/temp_dir.h"

namespace zen::archive {
namespace {

using testsupport::Bytes;

ZipAsPak convert(Bytes zip, std::uint64_t budget = std::uint64_t{1} << 20) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(fmemopen(zip.data(), zip.size(), "rb"), &std::fclose);
  return zipAsPak(file.get(), budget);
}

// The members of a PAK in memory: name and stored bytes.
std::vector<std::pair<std::string, Bytes>> storedMembers(Bytes pak) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(fmemopen(pak.data(), pak.size(), "rb"), &std::fclose);
  PakDirectoryReader reader(file.get());
  std::vector<std::pair<std::string, Bytes>> members;
  for (PakEntry e; reader.next(e);) {
    EXPECT_TRUE(e.isStored() && reader.dataInFile(e)) << e.name;
    members.emplace_back(e.name, Bytes(pak.begin() + e.offset, pak.begin() + e.offset + e.packedSize));
  }
  EXPECT_FALSE(reader.truncated());
  return members;
}

Bytes pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 / 5);
  return bytes;
}

// The wrapper "save member" writes for an imploded member gives a PAK that
// holds the member decoded.
TEST(ZipAsPak, TheExplorersWrapperBecomesAStoredMember) {
  const Bytes original = pattern(5000);
  const Bytes stream = implode(original, 1024);
  const Bytes zip = buildZipWrapper("valley.btm", stream, 5000, explodedCrc32(stream, 5000));
  ASSERT_TRUE(startsAsZip(zip));
  const ZipAsPak made = convert(zip);
  ASSERT_EQ(made.problem, "");
  const auto members = storedMembers(made.pak);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].first, "valley.btm");
  EXPECT_EQ(members[0].second, original);
}

// Nothing is decoded and nothing made when the bytes are no ZIP archive,
// are damaged, or would decode to more than the budget.
TEST(ZipAsPak, RefusesWithAReason) {
  const Bytes original = pattern(5000);
  const Bytes stream = implode(original, 1024);
  const Bytes zip = buildZipWrapper("a.bin", stream, 5000, explodedCrc32(stream, 5000));
  Bytes damaged = zip;
  damaged[30 + 5 + stream.size() / 2] ^= 0x5A;  // in the implode stream
  Bytes lying = zip;  // the central header claims 4999 bytes
  lying[30 + 5 + stream.size() + 24] = static_cast<std::uint8_t>(4999 & 0xFF);
  struct Case {
    const char* what;
    Bytes bytes;
    std::uint64_t budget;
  };
  const Case cases[] = {{"not a zip", Bytes(100, 'x'), 1 << 20},
                        {"truncated", Bytes(zip.begin(), zip.end() - 10), 1 << 20},
                        {"damaged stream", damaged, 1 << 20},
                        {"lying size", lying, 1 << 20},
                        {"over the budget", zip, 4000}};
  for (const Case& c : cases) {
    const ZipAsPak made = convert(c.bytes, c.budget);
    EXPECT_TRUE(made.pak.empty()) << c.what;
    EXPECT_NE(made.problem, "") << c.what;
  }
  EXPECT_NE(convert(zip, 4000).problem.find("larger than the 4000 bytes allowed"), std::string::npos);
}

}  // namespace
}  // namespace zen::archive
