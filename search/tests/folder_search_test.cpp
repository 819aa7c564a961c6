/*
 * Builds a folder tree of loose files, archives inside archives, damaged archives, symbolic links
 * and a FIFO, then runs whole searches over it and checks the result lines. Hits arrive through
 * the Callbacks passed to FolderSearch::run along with a stop flag. The fixture turns each hit
 * into one text line, so a whole result set compares as sorted strings, including the reasons
 * given for anything that was not searched. Further tests cover stopping a search, reading a hit's
 * bytes back with readHitBytes, and writing hits to a folder with exportHits.
 */
#include "search/folder_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "archive/implode.h"
#include "archive/pak_writer.h"
#include "search/hit_bytes.h"
#include "search/hit_export.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::search {
namespace {

namespace fs = std::filesystem;
using core::FileCategory;
using testsupport::Bytes;

Bytes text(const std::string& s) { return {s.begin(), s.end()}; }

// The 8-byte signature plus 20 letters makes 28 bytes, the size every picture hit reports. It also
// puts "PNG" at offset 1.
Bytes pngBytes() { return text(std::string("\x89PNG\r\n\x1a\n", 8) + "not really a picture"); }

// `size` bytes of letters (deterministic), with `marker` written at `at`.
Bytes filler(std::size_t size, const std::string& marker, std::size_t at) {
  Bytes bytes(size);
  // A fixed seed gives the same letters on every call, so a test can rebuild the expected bytes
  // from the same arguments, as the hit-bytes test does for big.bin.
  std::uint32_t state = 12345;
  for (auto& b : bytes) {
    state = state * 1103515245 + 12345;
    // The state's upper bits, taken modulo 26, pick a lowercase letter.
    b = static_cast<std::uint8_t>('a' + (state >> 16) % 26);
  }
  // The marker overwrites letters in place, so the length stays `size`. `at` plus the marker's
  // length must not exceed it.
  std::copy(marker.begin(), marker.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

archive::PakMember imploded(std::string name, const Bytes& bytes) {
  // The third field records the decoded length, which results report as the member's size: 600000
  // for big.bin, and 100 for a member holding only 4 bytes.
  return {std::move(name), archive::implode(bytes, 4096), static_cast<std::uint32_t>(bytes.size())};
}

// An archive whose one member is the archive itself (its entry covers the whole file).
Bytes selfContainingPak() {
  const std::string name = "self.pak";
  // Header, fixed entry part and name make up the whole file (44 bytes, as the nesting test
  // expects). The single entry, starting at offset 0, therefore spans every byte, itself included.
  const auto size = static_cast<std::uint32_t>(archive::kPakHeaderSize + archive::kPakEntryFixedSize + name.size());
  Bytes out;
  archive::appendPakHeader(out, 1);
  archive::appendPakEntry(out, name, 0, size, size);
  return out;
}

// An archive with a text member inside `levels` archives, each a member of the next.
Bytes nestedPak(int levels) {
  // nestedPak(n) puts leaf.txt under n-1 members named level.pak. For n of 3 the member path is
  // level.pak>level.pak>leaf.txt.
  Bytes inner = archive::buildPak({archive::storedMember("leaf.txt", text("at the bottom"))});
  for (int i = 1; i < levels; ++i) inner = archive::buildPak({archive::storedMember("level.pak", inner)});
  return inner;
}

// 256 * 1024 is 262144, so the 8-byte marker occupies 262141..262148: 3 bytes before the boundary
// and 5 after it.
constexpr std::size_t kSpanAt = 256 * 1024 - 3;  // "SPANNING" crosses the decoder's first block
constexpr std::size_t kDeepAt = 400000;           // beyond the first block of an imploded member

// The fixture tree: loose files, an archive with a nested archive, damaged
// archives and things a search must not read.
class FolderSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path& root = dir.path();
    fs::create_directories(root / "art");
    fs::create_directories(root / "data" / "empty");
    // The explicit length of 18 keeps both zero bytes. "qn" and its two zeros start at offset 10,
    // which the hex content query expects.
    testsupport::writeFile(root / "notes.txt", text(std::string("the quick qn\0\0 fox", 18)));
    testsupport::writeFile(root / "art" / "wall.png", pngBytes());
    const Bytes inner = archive::buildPak({archive::storedMember("deep.txt", text("hidden treasure")),
                                           archive::storedMember("sky.png", pngBytes())});
    testsupport::writeFile(
        root / "data" / "world.pak",
        archive::buildPak({archive::storedMember("valley.png", pngBytes()),
                           archive::storedMember("cube.msh", testsupport::readFile(testsupport::fixture("game/cube.msh"))),
                           archive::storedMember("span.bin", filler(300000, "SPANNING", kSpanAt)),
                           imploded("big.bin", filler(600000, "FARAWAY", kDeepAt)),
                           archive::storedMember("inner.pak", inner)}));
    Bytes broken = archive::buildPak({archive::storedMember("first.txt", text("one")),
                                      archive::storedMember("second.txt", text("two"))});
    broken[16] = 5;  // five entries claimed, two there
    testsupport::writeFile(root / "data" / "broken.pak", broken);
    // One link points outside the tree and the other at nothing. Both must be reported as links
    // that were not followed, not searched.
    fs::create_symlink("/etc", root / "etc-link");
    fs::create_symlink(root / "missing", root / "dangling");
    // Opening a FIFO for reading waits for a writer, so the search is expected to name it rather
    // than read it.
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
  }

  // The results of a search as lines "path|member>member|class|size|offset|skipped", sorted.
  std::vector<std::string> search(SearchQuery query, SearchLimits limits = {}) {
    // Hits are only collected here. Sorting afterwards makes the comparison independent of the
    // order in which the search delivers them.
    std::vector<SearchHit> hits;
    FolderSearch::Callbacks callbacks;
    callbacks.hit = [&](SearchHit hit) { hits.push_back(std::move(hit)); };
    std::atomic<bool> stop = false;
    FolderSearch(std::move(query), limits).run(dir.path().string(), callbacks, stop);
    std::vector<std::string> lines;
    for (const SearchHit& hit : hits) lines.push_back(line(hit));
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  std::string line(const SearchHit& hit) const {
    std::string members;
    for (const std::string& member : hit.members) members += (members.empty() ? "" : ">") + member;
    const std::string root = dir.path().string() + "/";
    // Paths under the temporary root are made relative, so expected lines do not depend on where
    // the directory was created.
    std::string path = hit.path.starts_with(root) ? hit.path.substr(root.size()) : hit.path;
    // An offset is set only by a content query, otherwise its field is empty. The last field is
    // the skip reason, also empty for a real hit, e.g.
    // "data/world.pak|inner.pak>deep.txt|other|15||".
    return path + "|" + members + "|" + std::string(core::categoryName(hit.category)) + "|" + std::to_string(hit.size) +
           "|" + (hit.offset ? std::to_string(*hit.offset) : "") + "|" + hit.skipped;
  }

  static SearchQuery query(const std::string& name, core::CategoryChoice category = std::nullopt,
                           std::optional<std::string> content = std::nullopt, bool hex = false) {
    // The class-only and content-only cases show that an empty name pattern excludes nothing.
    SearchQuery q{core::NamePattern(name), category, std::nullopt};
    // With `hex` set, content is read as pairs of hex digits; otherwise it is one byte per
    // character.
    if (content) q.content = parseSearchBytes(*content, hex).bytes;
    return q;
  }

  // Only the results that are not skipped items.
  static std::vector<std::string> found(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    // A line ends in "|" only when its last field, the skip reason, is empty.
    for (const std::string& l : lines)
      if (l.ends_with("|")) kept.push_back(l);
    return kept;
  }

  testsupport::TempDir dir;
};

// These four lines must appear in every search, whatever the query asks. broken.pak also turns up
// with an empty reason among the archive hits, and its two readable members are found by name.
const std::vector<std::string> kSkipped = {
    "dangling||other|0||a symbolic link: not followed",
    "data/broken.pak||archives|77||damaged archive: its directory ends after 2 of 5 entries",
    "etc-link||other|0||a symbolic link: not followed",
    "pipe||other|0||a FIFO: not read",
};

TEST_F(FolderSearchTest, NameAndClassQueriesFindFilesAndMembersAtAnyDepth) {
  struct Case {
    SearchQuery query;
    std::vector<std::string> expected;
  };
  // The archive class lists outer files and nested archives alike. world.pak's size is read from
  // disk because it holds the cube.msh fixture. "DEEP", with no wildcard and in another case,
  // still finds deep.txt two levels down.
  const std::vector<Case> cases = {
      {query("*.png"),
       {"art/wall.png||pictures|28||", "data/world.pak|inner.pak>sky.png|pictures|28||",
        "data/world.pak|valley.png|pictures|28||"}},
      {query("DEEP"), {"data/world.pak|inner.pak>deep.txt|other|15||"}},
      {query("", FileCategory::Mesh), {"data/world.pak|cube.msh|meshes|512||"}},
      {query("", FileCategory::Archive),
       {"data/broken.pak||archives|77||", "data/world.pak|inner.pak|archives|110||",
        "data/world.pak||archives|" + std::to_string(fs::file_size(dir / "data/world.pak")) + "||"}},
      {query("*.txt", FileCategory::Other),
       {"data/broken.pak|first.txt|other|3||", "data/broken.pak|second.txt|other|3||",
        "data/world.pak|inner.pak>deep.txt|other|15||", "notes.txt||other|18||"}},
      {query("nothing-has-this-name"), {}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = search(c.query);
    // found() drops the skipped lines, so each expected list holds real hits only; the loop below
    // checks the skipped ones.
    EXPECT_EQ(found(lines), c.expected);
    // Whatever is asked, what could not be searched is named.
    for (const std::string& skipped : kSkipped) EXPECT_NE(std::find(lines.begin(), lines.end(), skipped), lines.end()) << skipped;
  }
}

TEST_F(FolderSearchTest, ContentQueriesGiveTheFirstMatchInTheDecodedBytes) {
  struct Case {
    SearchQuery query;
    std::vector<std::string> expected;
  };
  // Offsets are those of the first match in each member's decoded bytes: 10 in notes.txt, 0 in
  // cube.msh, 7 for "treasure" and 1 for "PNG". The last two cases show that name and class filter
  // before content: sky* keeps one picture, and no file of the Other class holds those bytes.
  const std::vector<Case> cases = {
      {query("", std::nullopt, "71 6E 00 00", true), {"data/world.pak|cube.msh|meshes|512|0|", "notes.txt||other|18|10|"}},
      {query("", std::nullopt, "SPANNING"), {"data/world.pak|span.bin|other|300000|" + std::to_string(kSpanAt) + "|"}},
      {query("", std::nullopt, "FARAWAY"), {"data/world.pak|big.bin|other|600000|" + std::to_string(kDeepAt) + "|"}},
      {query("", std::nullopt, "treasure"), {"data/world.pak|inner.pak>deep.txt|other|15|7|"}},
      {query("", std::nullopt, "PNG"),
       {"art/wall.png||pictures|28|1|", "data/world.pak|inner.pak>sky.png|pictures|28|1|",
        "data/world.pak|valley.png|pictures|28|1|"}},
      {query("sky*", std::nullopt, "PNG"), {"data/world.pak|inner.pak>sky.png|pictures|28|1|"}},
      {query("", FileCategory::Other, "PNG"), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(search(c.query)), c.expected);
}

TEST_F(FolderSearchTest, HostileNestingIsStoppedAndNamed) {
  // Three archives: one that lists itself, one with leaf.txt eleven level.pak members down, and
  // one nested only twice, within the limit.
  testsupport::writeFile(dir / "self.pak", selfContainingPak());
  testsupport::writeFile(dir / "tower.pak", nestedPak(12));
  testsupport::writeFile(dir / "shallow.pak", nestedPak(3));
  const std::vector<std::string> lines = search(query("*.txt"));
  const auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("self.pak|self.pak|archives|44||archive contains itself: its members are not searched again"));
  EXPECT_TRUE(has("shallow.pak|level.pak>level.pak>leaf.txt|other|13||"));
  // `eight` spells the path of the eighth nested level.pak. That archive must be named as too
  // deep, and no tower.pak line may reach leaf.txt, which lies further in.
  std::string eight = "tower.pak|level.pak";
  for (int i = 1; i < 8; ++i) eight += ">level.pak";
  bool deepNamed = false, leafFound = false;
  for (const std::string& l : lines) {
    deepNamed |= l.starts_with(eight + "|archives|") && l.ends_with("archive nested more than 8 levels deep: its members are not searched");
    leafFound |= l.starts_with("tower.pak|") && l.find("leaf.txt") != std::string::npos;
  }
  EXPECT_TRUE(deepNamed);
  EXPECT_FALSE(leafFound);

  // A memory budget smaller than the nested archive: named, not decoded.
  SearchLimits small;
  // inner.pak is 110 bytes, so a 50-byte budget refuses it. deep.txt is not found, and the archive
  // is named with its size.
  small.nestedMemory = 50;
  const std::vector<std::string> limited = search(query("deep.txt"), small);
  EXPECT_TRUE(found(limited).empty());
  EXPECT_NE(std::find(limited.begin(), limited.end(),
                      "data/world.pak|inner.pak|archives|110||nested archive too large to search in memory (110 bytes)"),
            limited.end());
}

TEST_F(FolderSearchTest, DamagedMembersAreNamedWhenTheirNameIsAsked) {
  // bad.bin claims 100 decoded bytes but holds four 0xFF bytes. outside.bin has no data at all,
  // and the byte written below moves its recorded offset.
  testsupport::writeFile(dir / "bad.pak", archive::buildPak({{"bad.bin", text("\xff\xff\xff\xff"), 100},
                                                             {"outside.bin", {}, 0}}));
  Bytes outside = testsupport::readFile(dir / "bad.pak");
  outside[archive::kPakHeaderSize + 4 + 7 + 16 + 11] = 0x7F;  // outside.bin's offset far past the end
  testsupport::writeFile(dir / "bad.pak", outside);
  const std::vector<std::string> lines = search(query("*.bin"));
  // Lines are matched by prefix because the text after "damaged member: " comes from the reader.
  // Each damaged member must be named exactly once.
  const auto starts = [&](const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
  };
  EXPECT_EQ(starts("bad.pak|bad.bin|other|100||damaged member: "), 1);
  EXPECT_EQ(starts("bad.pak|outside.bin|other|0||damaged member: Its directory entry lies"), 1);
}

// Root reads every folder while its capabilities override permissions: the
// thread that searches (and the workers it starts) go without them until
// the object is gone. Capabilities are each thread's own.
class WithoutPermissionOverrides {
 public:
  // capget with version 3 fills two data words, and pid 0 in the header means the calling thread.
  // If it fails, nothing changes and the destructor does nothing.
  WithoutPermissionOverrides() {
    if (::syscall(SYS_capget, &m_header, m_saved) != 0) return;
    __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
    // Both capability numbers are below 32, so their bits sit in the first word. Only the
    // effective set is cleared, which leaves the permitted set able to raise them again in the
    // destructor.
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    m_dropped = ::syscall(SYS_capset, &m_header, reduced) == 0;
  }
  ~WithoutPermissionOverrides() {
    // The saved sets are restored only when the drop succeeded.
    if (m_dropped) ::syscall(SYS_capset, &m_header, m_saved);
  }

 private:
  __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct m_saved[2]{};
  bool m_dropped = false;
};

TEST_F(FolderSearchTest, UnreadableFoldersAreNamed) {
  fs::create_directories(dir / "locked" / "inside");
  // With no permissions the folder cannot be listed by an ordinary user. Root would still list it,
  // hence the capability drop around the search.
  fs::permissions(dir / "locked", fs::perms::none);
  std::vector<std::string> lines;
  {
    WithoutPermissionOverrides asAnyUser;
    lines = search(query("inside"));
  }
  // Access is given back so the temporary directory can be removed.
  fs::permissions(dir / "locked", fs::perms::owner_all);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "locked||other|0||folder cannot be read: Permission denied"), lines.end());
}

TEST_F(FolderSearchTest, StopEndsTheSearchAndNoResultFollows) {
  for (int i = 0; i < 300; ++i) testsupport::writeFile(dir / ("file" + std::to_string(i) + ".txt"), text("some text"));
  std::atomic<bool> stop = false;
  std::mutex mutex;
  int delivered = 0;
  FolderSearch::Callbacks callbacks;
  // Hits may come from worker threads, hence the lock. The first hit raises `stop`, and any
  // delivery after it would push the count above one.
  callbacks.hit = [&](SearchHit) {
    std::lock_guard lock(mutex);
    ++delivered;
    stop = true;
  };
  const auto start = std::chrono::steady_clock::now();
  FolderSearch(query("*.txt")).run(dir.path().string(), callbacks, stop);
  EXPECT_EQ(delivered, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "a stopped search ends promptly";
}

TEST_F(FolderSearchTest, HitBytesAreTheFileOrTheDecodedMember) {
  // Appends every block readHitBytes passes to the sink; returning true asks for the next one.
  auto bytesOf = [&](const std::string& path, std::vector<std::string> members, std::string& problem) {
    Bytes bytes;
    problem = readHitBytes({(dir / path).string(), std::move(members), FileCategory::Other, 0, std::nullopt, {}}, [&](std::span<const std::uint8_t> block) {
      bytes.insert(bytes.end(), block.begin(), block.end());
      return true;
    });
    return bytes;
  };
  std::string problem;
  EXPECT_EQ(bytesOf("notes.txt", {}, problem), testsupport::readFile(dir / "notes.txt"));
  // Members give the path through nested archives, outermost first: deep.txt inside inner.pak
  // inside world.pak.
  EXPECT_EQ(bytesOf("data/world.pak", {"inner.pak", "deep.txt"}, problem), text("hidden treasure"));
  EXPECT_EQ(problem, "");
  // big.bin was imploded, so matching the rebuilt filler shows the member is decoded in full.
  EXPECT_EQ(bytesOf("data/world.pak", {"big.bin"}, problem), filler(600000, "FARAWAY", kDeepAt));
  // A member no longer present yields no bytes and a problem text instead.
  EXPECT_TRUE(bytesOf("data/world.pak", {"gone.txt"}, problem).empty());
  EXPECT_EQ(problem, "the member is no longer in the archive");
  EXPECT_TRUE(bytesOf("etc-link", {}, problem).empty());
  EXPECT_NE(problem, "");
}

TEST_F(FolderSearchTest, ExportedHitsGetSafeFreeNamesAndTheirDecodedBytes) {
  // out already holds a deep.txt, so the exported deep.txt must take a free name. The member
  // called ../../escape/evil.txt must land inside out under its last name component.
  testsupport::TempDir out;
  testsupport::writeFile(out / "deep.txt", text("already here"));
  testsupport::writeFile(dir / "evil.pak", archive::buildPak({archive::storedMember("../../escape/evil.txt", text("evil"))}));
  auto hit = [&](const std::string& path, std::vector<std::string> members, std::string skipped = {}) {
    return SearchHit{(dir / path).string(), std::move(members), FileCategory::Other, 0, std::nullopt, std::move(skipped)};
  };
  const ExportedHits exported = exportHits({hit("data/world.pak", {"inner.pak", "deep.txt"}),
                                            hit("notes.txt", {}),
                                            hit("evil.pak", {"../../escape/evil.txt"}),
                                            hit("data/world.pak", {"gone.txt"}),
                                            hit("pipe", {}, "a FIFO: not read")},
                                           out.path().string());
  // Paths follow the input order. The missing member and the hit carrying a skip reason produce no
  // file, and only the missing member appears in problems.
  EXPECT_EQ(exported.paths, (std::vector<std::string>{(out / "deep (2).txt").string(), (out / "notes.txt").string(),
                                                      (out / "evil.txt").string()}));
  // A problem line is the archive path, " > ", the member, ": " and the reason, ending in a
  // newline.
  EXPECT_EQ(exported.problems, (dir / "data/world.pak").string() + " > gone.txt: the member is no longer in the archive\n");
  EXPECT_EQ(testsupport::readText(out / "evil.txt"), "evil");
  EXPECT_EQ(testsupport::readText(out / "deep.txt"), "already here");
  EXPECT_EQ(testsupport::readText(out / "deep (2).txt"), "hidden treasure");
  EXPECT_EQ(testsupport::readFile(out / "notes.txt"), testsupport::readFile(dir / "notes.txt"));
  // Nothing was written beside out, where the member's ../.. would lead.
  EXPECT_FALSE(fs::exists(out.path().parent_path() / "escape"));
}

}  // namespace
}  // namespace zen::search
