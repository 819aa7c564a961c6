// The stack of archives open inside a loose archive, without a window: what
// each level lists, and the archives that would nest without end refused.

#include "explorer/archive_nesting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "archive/implode.h"
#include "archive/pak_writer.h"
#include "archive/zip_wrapper.h"
#include "testsupport/temp_dir.h"

namespace zen::explorer {
namespace {

using testsupport::Bytes;

SharedFd inMemory(const Bytes& bytes) {
  SharedFd file = newMemoryFile("test");
  EXPECT_TRUE(writeAll(file.get(), bytes));
  return file;
}

// The names and stored bytes of the PAK at `path`.
std::vector<std::pair<std::string, Bytes>> listed(const std::string& path) {
  const Bytes pak = testsupport::readFile(path);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(fmemopen(const_cast<std::uint8_t*>(pak.data()), pak.size(), "rb"), &std::fclose);
  archive::PakDirectoryReader reader(file.get());
  std::vector<std::pair<std::string, Bytes>> members;
  for (archive::PakEntry e; reader.next(e);)
    members.emplace_back(e.name, Bytes(pak.begin() + e.offset, pak.begin() + e.offset + e.packedSize));
  return members;
}

struct Nest {
  Nest() {
    text = Bytes(3000, 't');
    const Bytes stream = archive::implode(text, 1024);
    zip = archive::buildZipWrapper("note.txt", stream, 3000, archive::explodedCrc32(stream, 3000));
    inner = archive::buildPak({archive::storedMember("note.txt.zip", zip)});
    outer = archive::buildPak({archive::storedMember("inner.pak", inner), archive::storedMember("other", Bytes(9, 'o'))});
    testsupport::writeFile(dir / "outer.pak", outer);
  }
  testsupport::TempDir dir;
  Bytes text, zip, inner, outer;
};

TEST(ArchiveNesting, EachLevelListsItsArchiveAndLeavingGivesTheEntryLeft) {
  Nest nest;
  ArchiveNesting nesting;
  nesting.start((nest.dir / "outer.pak").string(), "outer.pak");
  EXPECT_FALSE(nesting.nested());
  EXPECT_EQ(nesting.listedPath(), (nest.dir / "outer.pak").string());
  ASSERT_TRUE(ArchiveNesting::isNestableArchive(inMemory(nest.inner).get(), "inner.pak"));
  ASSERT_TRUE(ArchiveNesting::isNestableArchive(inMemory(nest.zip).get(), "note.txt.zip"));
  EXPECT_FALSE(ArchiveNesting::isNestableArchive(inMemory(nest.text).get(), "x.pak"));

  ASSERT_EQ(nesting.enter({"inner.pak", 57, 0, 0}, inMemory(nest.inner), nest.inner.size()), "");
  EXPECT_EQ(listed(nesting.listedPath()), (std::vector<std::pair<std::string, Bytes>>{{"note.txt.zip", nest.zip}}));
  ASSERT_EQ(nesting.enter({"note.txt.zip", 40, 0, 0}, inMemory(nest.zip), nest.zip.size()), "");
  EXPECT_EQ(listed(nesting.listedPath()), (std::vector<std::pair<std::string, Bytes>>{{"note.txt", nest.text}}))
      << "a ZIP level lists its members decoded";
  EXPECT_EQ(nesting.chain(), (std::vector<std::string>{"outer.pak", "inner.pak", "note.txt.zip"}));
  EXPECT_GT(nesting.held(), nest.inner.size() + nest.zip.size()) << "the PAK made of the ZIP counts too";

  const auto left = nesting.leaveTo(0);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->name, "inner.pak");
  EXPECT_EQ(left->offset, 57);
  EXPECT_FALSE(nesting.nested());
  EXPECT_EQ(nesting.listedPath(), (nest.dir / "outer.pak").string());
  EXPECT_FALSE(nesting.leaveTo(0)) << "nothing left to close";
}

// Bombs: too deep, too large, or an archive holding itself.
TEST(ArchiveNesting, RefusesArchivesThatWouldNestWithoutEnd) {
  Nest nest;
  struct Case {
    const char* what;
    std::uint64_t budget;
    std::vector<Bytes> levels;  // entered one after the other; the last is refused
    const char* says;
  };
  std::vector<Bytes> tooDeep(ArchiveNesting::kMaxDepth + 1, nest.inner);
  for (std::size_t i = 0; i < tooDeep.size(); ++i) tooDeep[i].push_back(static_cast<std::uint8_t>(i));  // all different
  const Case cases[] = {
      {"deeper than the limit", ArchiveNesting::kDefaultBudget, tooDeep, "archives nest deeper than 8"},
      {"over the budget", nest.inner.size() * 2 - 1, {nest.inner, nest.inner}, "would hold more than"},
      {"a ZIP whose members exceed the budget", nest.zip.size() + 100, {nest.zip}, "bytes allowed"},
      {"the loose archive again", ArchiveNesting::kDefaultBudget, {nest.inner, nest.outer}, "same bytes as outer.pak"},
      {"its own parent again", ArchiveNesting::kDefaultBudget, {nest.inner, nest.inner}, "same bytes as inner.pak"},
  };
  for (const Case& c : cases) {
    ArchiveNesting nesting(c.budget);
    nesting.start((nest.dir / "outer.pak").string(), "outer.pak");
    for (std::size_t i = 0; i + 1 < c.levels.size(); ++i)
      ASSERT_EQ(nesting.enter({"inner.pak", 1, 0, 0}, inMemory(c.levels[i]), c.levels[i].size()), "") << c.what;
    const std::string refused = nesting.enter({"x.pak", 1, 0, 0}, inMemory(c.levels.back()), c.levels.back().size());
    EXPECT_NE(refused.find(c.says), std::string::npos) << c.what << ": " << refused;
    EXPECT_EQ(nesting.depth(), static_cast<int>(c.levels.size()) - 1) << c.what << ": nothing opened";
  }
}

}  // namespace
}  // namespace zen::explorer
