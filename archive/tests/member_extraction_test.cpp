/*
 * Tests extractMembers, which writes a list of directory entries from an archive into a folder. It
 * returns a summary of the members extracted, those that failed with reasons, those passed over
 * with notes, and whether the run was stopped. It takes a stop flag and an optional callback that
 * receives a running count of members done. filesIn lists a folder's names, so the tests can check
 * exactly which files were written, both inside the target folder and beside it.
 */
#include "archive/member_extraction.h"

#include <gtest/gtest.h>

#include "archive/implode.h"
#include "archive/pak_writer.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::archive {
namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::readFile;
using testsupport::TempDir;

// Only the folder's direct entries are listed, so a file written into a subfolder would show up as
// that subfolder's name.
std::set<std::string> filesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// The whole fixture comes out as arcex wrote it; the alias sharing another
// member's data is passed over with a note.
TEST(MemberExtraction, TheSampleComesOutAsArcexWroteIt) {
  const fs::path archive = testsupport::fixture("game/sample.pak");
  const auto directory = readPakDirectory(archive.string());
  ASSERT_TRUE(directory);
  TempDir out;
  // Never set in this test, so the run goes through all eight entries.
  std::atomic<bool> stop = false;
  std::vector<std::size_t> seen;
  const ExtractionSummary s =
      extractMembers(archive.string(), directory->entries, out.path(), stop, [&](std::size_t done) { seen.push_back(done); });
  EXPECT_EQ(s.extracted, 7u) << s.text();
  EXPECT_TRUE(s.failed.empty()) << s.text();
  ASSERT_EQ(s.notes.size(), 1u) << s.text();
  EXPECT_NE(s.notes[0].reason.find("shares its data with"), std::string::npos);
  EXPECT_EQ(seen.size(), 8u);
  // Every written file must equal the fixture of the same name, and the count check below rules
  // out an extra file.
  for (const std::string& name : filesIn(out.path()))
    EXPECT_EQ(readFile(out / name), readFile(testsupport::fixture("game/sample.pak.d/" + name))) << name;
  EXPECT_EQ(filesIn(out.path()).size(), 7u);
}

// Each bad member fails alone, with its reason, and writes nothing; the good
// one beside them comes out; nothing lands outside the folder.
TEST(MemberExtraction, BadMembersFailAloneAndWriteNothing) {
  const Bytes text(5000, 'k');
  const Bytes stream = implode(text, 1024);
  Bytes broken = stream;
  // Changing the first header byte makes this member fail with "Bad header." while the other
  // members keep the intact stream.
  broken[0] = 9;
  TempDir dir;
  fs::create_directories(dir / "out");
  const fs::path archive = dir / "bad.pak";
  // Four members share one imploded stream of 5000 bytes: one good, one whose name climbs out of
  // the folder, one with the damaged header, and one whose entry claims 6000 bytes.
  testsupport::writeFile(archive, buildPak({{"good.txt", stream, 5000},
                                            {"../escape.txt", stream, 5000},
                                            {"broken.txt", broken, 5000},
                                            {"short.txt", stream, 6000}}));
  auto entries = readPakDirectory(archive.string())->entries;
  // liar copies the good entry but claims 1 << 30 = 1073741824 packed bytes, far past the end of
  // the file.
  PakEntry liar = entries[0];
  liar.name = "liar.txt";
  liar.packedSize = 1 << 30;
  // overlap starts one byte into the good member's data, so their byte ranges overlap.
  PakEntry overlap = entries[0];
  overlap.name = "overlap.txt";
  overlap.offset += 1;
  entries.push_back(liar);
  entries.push_back(overlap);
  std::atomic<bool> stop = false;
  const ExtractionSummary s = extractMembers(archive.string(), entries, dir / "out", stop, nullptr);
  EXPECT_EQ(s.extracted, 1u) << s.text();
  // The five failures come in entry order, which the reasons table below follows.
  ASSERT_EQ(s.failed.size(), 5u) << s.text();
  const std::pair<const char*, const char*> reasons[] = {{"../escape.txt", "its name would leave the folder"},
                                                         {"broken.txt", "Error: Bad header."},
                                                         {"short.txt", "The stream ends after 5000 of the 6000"},
                                                         {"liar.txt", "Its directory entry lies"},
                                                         {"overlap.txt", "its data overlap those of "}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(s.failed[i].member, reasons[i].first);
    EXPECT_EQ(s.failed[i].reason.rfind(reasons[i].second, 0), 0u) << s.failed[i].reason;
  }
  EXPECT_EQ(filesIn(dir / "out"), std::set<std::string>{"good.txt"});
  EXPECT_EQ(readFile(dir / "out" / "good.txt"), text);
  // Only the archive and the out folder sit in the temp dir, so "../escape.txt" was not written
  // beside it.
  EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"bad.pak", "out"}));
}

TEST(MemberExtraction, AStopEndsTheRunBetweenMembers) {
  const fs::path archive = testsupport::fixture("game/sample.pak");
  const auto directory = readPakDirectory(archive.string());
  TempDir out;
  std::atomic<bool> stop = false;
  const ExtractionSummary s = extractMembers(archive.string(), directory->entries, out.path(), stop,
                                             [&](std::size_t done) { stop = done == 2; });
  EXPECT_TRUE(s.stopped);
  EXPECT_EQ(s.extracted, 2u) << s.text();
  EXPECT_EQ(filesIn(out.path()).size(), 2u);
  EXPECT_NE(s.text().find("(stopped)"), std::string::npos);
}

}  // namespace
}  // namespace zen::archive
