// Editing archives in place: what changes is exactly what was asked, what
// does not is carried over byte for byte, and the archive on disk is always
// whole.

#include "archive/pak_edit.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>

#include "archive/implode.h"
#include "archive/member_decoding.h"
#include "archive/pak_writer.h"
#include "core/little_endian.h"
#include "testsupport/fixtures.h"
#include "testsupport/small_disk.h"
#include "testsupport/temp_dir.h"
#include "testsupport/unavailable.h"

namespace zen::archive {
namespace {

using testsupport::Bytes;
using testsupport::readFile;
using testsupport::writeFile;

Bytes text(std::size_t size, const std::string& seed) {
  std::string t;
  for (int i = 0; t.size() < size; ++i) t += seed + " line " + std::to_string(i % 53) + "\n";
  t.resize(size);
  return Bytes(t.begin(), t.end());
}

Bytes noise(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(size);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// An archive laid out by hand: entries name blocks of data by number, so two
// may share one; blocks go after the directory in order, with `gap` unused
// bytes before each.
struct Crafted {
  struct Entry {
    std::string name;
    std::size_t block;
    std::uint32_t originalSize;
  };
  std::vector<Bytes> blocks;
  std::vector<Entry> entries;
  std::uint32_t word8 = 0x11223344, word12 = 0x55667788;
  std::size_t gap = 3;

  Bytes build() const {
    std::uint64_t at = kPakHeaderSize;
    for (const Entry& e : entries) at += kPakEntryFixedSize + e.name.size();
    std::vector<std::uint32_t> offsets;
    for (const Bytes& b : blocks) {
      offsets.push_back(static_cast<std::uint32_t>(at + gap));
      at += gap + b.size();
    }
    Bytes out;
    appendPakHeader(out, PakHeader{0, 0, word8, word12, 0}, static_cast<std::uint32_t>(entries.size()));
    const Bytes proper = [] {
      Bytes h;
      appendPakHeader(h, 0);
      return h;
    }();
    std::copy(proper.begin(), proper.begin() + 8, out.begin());  // the magic and class of a PAK archive
    for (const Entry& e : entries)
      appendPakEntry(out, e.name, offsets[e.block], static_cast<std::uint32_t>(blocks[e.block].size()), e.originalSize);
    for (const Bytes& b : blocks) {
      out.insert(out.end(), gap, 0xEE);
      out.insert(out.end(), b.begin(), b.end());
    }
    return out;
  }
};

// The fixture: an imploded text (2048-byte dictionary), a stored member, an
// imploded text (1024) with an alias sharing its data, and an empty member.
struct Game {
  Bytes alpha = text(30000, "alpha"), beta = noise(5000, 2), gamma = text(12000, "gamma");
  Crafted crafted() const {
    Crafted c;
    c.blocks = {implode(alpha, 2048), beta, implode(gamma, 1024), {}};
    c.entries = {{"alpha.txt", 0, 30000}, {"beta.bin", 1, 5000}, {"gamma.txt", 2, 12000},
                 {"GAMMA.ALIAS", 2, 12000}, {"empty", 3, 0}};
    return c;
  }
  std::map<std::string, Bytes> contents() const {
    return {{"alpha.txt", alpha}, {"beta.bin", beta}, {"gamma.txt", gamma}, {"GAMMA.ALIAS", gamma}, {"empty", {}}};
  }
};

struct Member {
  PakEntry entry;
  Bytes packed;
  Bytes decoded;
  bool decodes = false;
};

// Every member of the archive at `path`, by directory order, decoded as a
// reader does.
std::vector<Member> readMembers(const std::filesystem::path& path, PakHeader* header = nullptr) {
  const auto directory = readPakDirectory(path.string());
  EXPECT_TRUE(directory && !directory->truncated) << path;
  if (!directory) return {};
  if (header) *header = directory->header;
  const Bytes file = readFile(path);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  std::vector<Member> members;
  for (const PakEntry& e : directory->entries) {
    Member m{e, {}, {}, false};
    if (memberDataInArchive(e, file.size()))
      m.packed.assign(file.begin() + e.offset, file.begin() + e.offset + e.packedSize);
    m.decodes = decodeMember(in.get(), file.size(), e, [&](auto block) {
                  m.decoded.insert(m.decoded.end(), block.begin(), block.end());
                  return true;
                }).ok();
    members.push_back(std::move(m));
  }
  return members;
}

// Where entry `index`'s offset (field 0), packed size (1) or original size
// (2) lies in the archive's bytes.
std::uint8_t* entryField(Bytes& archive, std::size_t index, int field) {
  std::size_t at = kPakHeaderSize;
  for (std::size_t i = 0; i < index; ++i) at += kPakEntryFixedSize + core::readU32le(archive.data() + at);
  return archive.data() + at + 4 + core::readU32le(archive.data() + at) + 4 * field;
}

std::vector<std::string> temporaryFiles(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().starts_with(".zt")) found.push_back(e.path().filename());
  return found;
}

class PakEditing : public ::testing::Test {
 public:
  void SetUp() override {
    original = game.crafted().build();
    writeFile(archive(), original);
    writeFile(dir / "new.txt", text(9000, "new"));
    writeFile(dir / "alpha2.txt", text(40000, "edited alpha"));
  }
  std::filesystem::path archive() const { return dir / "game.pak"; }
  std::unique_ptr<PakEdit> open() {
    std::string problem;
    auto edit = PakEdit::open(archive().string(), problem);
    EXPECT_TRUE(edit) << problem;
    return edit;
  }
  std::size_t index(PakEdit& edit, const std::string& name) {
    const auto found = edit.find(name);
    EXPECT_EQ(found.size(), 1u) << name;
    return found.empty() ? 0 : found[0];
  }

  testsupport::TempDir dir;
  Game game;
  Bytes original;
};

// One change of the table, and what it does to the expected archive: the
// names in order and each member's decoded content.
struct Change {
  std::string label;
  std::function<void(PakEditing&, PakEdit&)> apply;
  std::function<void(std::vector<std::pair<std::string, Bytes>>&)> expect;
};

std::vector<Change> changes(const std::filesystem::path& folder) {
  const auto find = [](auto& members, const std::string& name) {
    return std::find_if(members.begin(), members.end(), [&](auto& m) { return m.first == name; });
  };
  return {
      {"replace",
       [](PakEditing& t, PakEdit& e) {
         ASSERT_EQ(e.replace(t.index(e, "alpha.txt"), MemberContent::file((t.dir / "alpha2.txt").string())), "");
       },
       [=](auto& m) { find(m, "alpha.txt")->second = readFile(folder / "alpha2.txt"); }},
      {"add",
       [](PakEditing& t, PakEdit& e) { ASSERT_EQ(e.add("new.txt", MemberContent::file((t.dir / "new.txt").string())), ""); },
       [=](auto& m) { m.push_back({"new.txt", readFile(folder / "new.txt")}); }},
      {"delete", [](PakEditing& t, PakEdit& e) { ASSERT_EQ(e.remove(t.index(e, "beta.bin")), ""); },
       [=](auto& m) { m.erase(find(m, "beta.bin")); }},
      {"rename", [](PakEditing& t, PakEdit& e) { ASSERT_EQ(e.rename(t.index(e, "gamma.txt"), "delta.txt"), ""); },
       [=](auto& m) { find(m, "gamma.txt")->first = "delta.txt"; }},
  };
}

// Every change and every pair of two: the members come out as expected, and
// every member whose content was not replaced keeps its packed bytes, sizes
// and place in the order; the header keeps its words; aliases stay aliases.
TEST_F(PakEditing, EveryChangeAndPairOfChangesCarriesTheRestOver) {
  const std::vector<Change> table = changes(dir.path());
  std::vector<std::vector<std::size_t>> combinations;
  for (std::size_t a = 0; a < table.size(); ++a) {
    combinations.push_back({a});
    for (std::size_t b = 0; b < table.size(); ++b)
      if (a != b) combinations.push_back({a, b});
  }
  const std::vector<Member> before = readMembers(archive());
  for (const auto& combination : combinations) {
    std::string label;
    for (std::size_t c : combination) label += table[c].label + " ";
    SCOPED_TRACE(label);
    writeFile(archive(), original);

    auto edit = open();
    ASSERT_TRUE(edit);
    std::vector<std::pair<std::string, Bytes>> expected;
    for (const auto& [name, content] : std::vector<std::pair<std::string, Bytes>>{
             {"alpha.txt", game.alpha}, {"beta.bin", game.beta}, {"gamma.txt", game.gamma},
             {"GAMMA.ALIAS", game.gamma}, {"empty", {}}})
      expected.push_back({name, content});
    for (std::size_t c : combination) {
      table[c].apply(*this, *edit);
      table[c].expect(expected);
    }
    ASSERT_TRUE(edit->hasChanges());
    const auto result = edit->write();
    ASSERT_TRUE(result.ok()) << result.problem;

    PakHeader header;
    const std::vector<Member> after = readMembers(archive(), &header);
    EXPECT_EQ(header.word8, 0x11223344u);
    EXPECT_EQ(header.word12, 0x55667788u);
    EXPECT_EQ(header.entryCount, after.size());
    ASSERT_EQ(after.size(), expected.size());
    const bool replaced = label.find("replace") != std::string::npos;
    for (std::size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].entry.name, expected[i].first);
      EXPECT_TRUE(after[i].decodes) << expected[i].first;
      EXPECT_EQ(after[i].decoded, expected[i].second) << expected[i].first;
      // A member whose content stays has the packed bytes and sizes it had.
      const std::string origin = expected[i].first == "delta.txt" ? "gamma.txt" : expected[i].first;
      if (origin == "new.txt" || (origin == "alpha.txt" && replaced)) continue;
      for (const Member& old : before)
        if (old.entry.name == origin) {
          EXPECT_EQ(after[i].packed, old.packed) << origin;
          EXPECT_EQ(after[i].entry.packedSize, old.entry.packedSize) << origin;
          EXPECT_EQ(after[i].entry.originalSize, old.entry.originalSize) << origin;
        }
    }
    const auto offsetOf = [&](const std::string& name) {
      for (const Member& m : after)
        if (m.entry.name == name) return m.entry.offset;
      return -1;
    };
    EXPECT_EQ(offsetOf("GAMMA.ALIAS"), offsetOf(label.find("rename") != std::string::npos ? "delta.txt" : "gamma.txt"));
    EXPECT_EQ(temporaryFiles(dir.path()), std::vector<std::string>{});
  }
}

// A replaced member is packed as the old one was, unless the caller says
// otherwise; content that does not get smaller is stored whatever is asked.
TEST_F(PakEditing, AReplacedMemberKeepsItsPackingUnlessToldOtherwise) {
  struct Case {
    std::string member;
    Bytes content;
    PackChoice choice;
    unsigned dictionary;  // of the new stream; 0 for stored
  };
  using M = PackChoice::Method;
  const std::vector<Case> cases = {
      {"alpha.txt", text(20000, "a"), {}, 2048},
      {"gamma.txt", text(20000, "g"), {}, 1024},
      {"beta.bin", text(20000, "b"), {}, 0},  // stored stays stored, though it would implode
      {"alpha.txt", text(20000, "a"), {M::Imploded, 4096}, 4096},
      {"alpha.txt", text(20000, "a"), {M::AsBefore, 1024}, 1024},
      {"alpha.txt", text(20000, "a"), {M::Stored}, 0},
      {"beta.bin", text(20000, "b"), {M::Imploded}, 4096},
      {"alpha.txt", noise(3000, 7), {}, 0},  // does not get smaller
      {"alpha.txt", {}, {}, 0},
      {"alpha.txt", text(20000, "s"), {M::AsBefore, 0, true}, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member + " " + std::to_string(static_cast<int>(c.choice.method)) + " " +
                 std::to_string(c.choice.dictionarySize) + " " + std::to_string(c.content.size()));
    writeFile(archive(), original);
    auto edit = open();
    ASSERT_TRUE(edit);
    ASSERT_EQ(edit->replace(index(*edit, c.member), MemberContent::bytes(c.content, "new content"), c.choice), "");
    const auto result = edit->write();
    ASSERT_TRUE(result.ok()) << result.problem;
    ASSERT_EQ(result.packed.size(), 1u);
    EXPECT_EQ(result.packed[0].dictionarySize, c.dictionary);
    for (const Member& m : readMembers(archive())) {
      if (m.entry.name != c.member) continue;
      EXPECT_EQ(m.decoded, c.content);
      EXPECT_EQ(m.entry.isStored(), c.dictionary == 0);
      if (c.dictionary) {
        EXPECT_EQ(implodeDictionarySize(m.packed), c.dictionary);
      }
    }
  }
  // The smallest level gives a stream no larger than the default one.
  const Bytes content = text(60000, "level");
  std::uint32_t sizes[2];
  for (bool smallest : {false, true}) {
    writeFile(archive(), original);
    auto edit = open();
    ASSERT_EQ(edit->replace(index(*edit, "alpha.txt"), MemberContent::bytes(content, "c"), {PackChoice::Method::AsBefore, 0, smallest}), "");
    const auto result = edit->write();
    ASSERT_TRUE(result.ok());
    sizes[smallest] = result.packed[0].packedSize;
  }
  EXPECT_LT(sizes[1], sizes[0]);
}

// Replacing one of two entries that share data gives it its own and leaves
// the other as it was; members whose data overlaps keep the overlap.
TEST_F(PakEditing, SharedAndOverlappingDataStaysShared) {
  {
    auto edit = open();
    ASSERT_EQ(edit->replace(index(*edit, "GAMMA.ALIAS"), MemberContent::bytes(text(500, "own"), "own")), "");
    ASSERT_TRUE(edit->write().ok());
    const auto members = readMembers(archive());
    EXPECT_NE(members[3].entry.offset, members[2].entry.offset);
    EXPECT_EQ(members[3].decoded, text(500, "own"));
    EXPECT_EQ(members[2].decoded, game.gamma);
  }
  // "tail" is the last 900 bytes of "whole"'s data: a stored member inside another.
  Crafted c;
  const Bytes whole = noise(1000, 9);
  c.blocks = {whole};
  c.entries = {{"whole", 0, 1000}, {"tail", 0, 1000}, {"other", 0, 1000}};
  Bytes bytes = c.build();
  core::writeU32le(entryField(bytes, 1, 0), core::readU32le(entryField(bytes, 0, 0)) + 100);
  core::writeU32le(entryField(bytes, 1, 1), 900);
  core::writeU32le(entryField(bytes, 1, 2), 900);
  writeFile(archive(), bytes);
  auto edit = open();
  ASSERT_EQ(edit->remove(index(*edit, "other")), "");
  ASSERT_EQ(edit->add("added", MemberContent::bytes(text(100, "x"), "x")), "");
  ASSERT_TRUE(edit->write().ok());
  const auto members = readMembers(archive());
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[1].entry.offset, members[0].entry.offset + 100);
  EXPECT_EQ(members[0].decoded, whole);
  EXPECT_EQ(members[1].decoded, Bytes(whole.begin() + 100, whole.end()));
}

TEST_F(PakEditing, WrongNamesAreRefusedAndChangeNothing) {
  auto edit = open();
  const std::size_t alpha = index(*edit, "alpha.txt");
  for (const std::string& name : {std::string(), std::string(128, 'n'), std::string("a/b"), std::string("a\\b"),
                                  std::string("a\0b", 3), std::string("beta.bin")}) {
    SCOPED_TRACE(name);
    EXPECT_NE(edit->rename(alpha, name), "");
    EXPECT_NE(edit->add(name, MemberContent::bytes({1}, "one")), "");
  }
  EXPECT_EQ(edit->rename(alpha, std::string(127, 'n')), "");
  EXPECT_EQ(edit->rename(alpha, "alpha.txt"), "");
  EXPECT_FALSE(edit->hasChanges());
  EXPECT_EQ(edit->entries().size(), 5u);
}

// Lying directories: a carried entry whose data lies outside the file, or a
// directory cut short, are refused and name the entry; the same archive is
// edited when the lying entry itself is deleted or replaced.
TEST_F(PakEditing, LyingDirectoriesAreRefusedUnlessTheLieGoes) {
  Bytes lying = original;
  core::writeU32le(entryField(lying, 1, 1), 1 << 20);  // beta.bin, stored, claims a MiB
  core::writeU32le(entryField(lying, 1, 2), 1 << 20);
  writeFile(archive(), lying);
  {
    auto edit = open();
    ASSERT_EQ(edit->rename(index(*edit, "alpha.txt"), "a.txt"), "");
    const auto result = edit->write();
    EXPECT_NE(result.problem.find("member 2 (\"beta.bin\")"), std::string::npos) << result.problem;
    EXPECT_EQ(readFile(archive()), lying);
  }
  for (bool replace : {false, true}) {
    writeFile(archive(), lying);
    auto edit = open();
    const std::size_t beta = index(*edit, "beta.bin");
    ASSERT_EQ(replace ? edit->replace(beta, MemberContent::bytes({1, 2, 3}, "three")) : edit->remove(beta), "");
    ASSERT_TRUE(edit->write().ok());
    EXPECT_EQ(readMembers(archive()).size(), replace ? 5u : 4u);
  }

  Bytes cut = original;
  core::writeU32le(cut.data() + 16, 4000);  // more entries than the file holds
  writeFile(archive(), cut);
  auto edit = open();
  ASSERT_TRUE(edit->directoryTruncated());
  ASSERT_EQ(edit->remove(0), "");
  EXPECT_NE(edit->write().problem.find("ends after 5 of its 4000 entries"), std::string::npos);
  EXPECT_EQ(readFile(archive()), cut);
}

TEST_F(PakEditing, LinksAndOtherFilesAreNotOpenedForEditing) {
  std::filesystem::create_symlink(archive(), dir / "link.pak");
  std::filesystem::create_hard_link(archive(), dir / "hard.pak");
  writeFile(dir / "text.pak", text(100, "not an archive"));
  for (const auto& [name, words] : std::vector<std::pair<std::string, std::string>>{
           {"link.pak", "is a symbolic link"}, {"hard.pak", "has 2 names"}, {"text.pak", "is not a PAK archive"},
           {"missing.pak", "No such file"}}) {
    std::string problem;
    EXPECT_FALSE(PakEdit::open((dir / name).string(), problem));
    EXPECT_NE(problem.find(words), std::string::npos) << problem;
  }
}

// Another program's change to the archive is never overwritten unasked: one
// that wrote the file in place, never (the bytes to carry are gone).
TEST_F(PakEditing, AnArchiveChangedOnDiskIsNotOverwritten) {
  auto edit = open();
  ASSERT_EQ(edit->remove(0), "");
  const Bytes theirs = Game().crafted().build();
  testsupport::replaceFile(archive(), theirs);
  EXPECT_EQ(edit->diskState(), PakEdit::DiskState::Replaced);
  EXPECT_NE(edit->write().problem.find("changed on disk"), std::string::npos);
  EXPECT_EQ(readFile(archive()), theirs);
  PakEdit::WriteOptions over;
  over.overReplacedArchive = true;
  ASSERT_TRUE(edit->write(over).ok());
  EXPECT_EQ(readMembers(archive()).size(), 4u);

  auto again = open();
  ASSERT_EQ(again->remove(0), "");
  {
    Bytes changed = readFile(archive());
    changed.push_back(0);
    std::FILE* f = std::fopen(archive().c_str(), "ab");
    std::fputc(0, f);
    std::fclose(f);
    EXPECT_EQ(again->diskState(), PakEdit::DiskState::ChangedInPlace);
    EXPECT_FALSE(again->write(over).ok());
    EXPECT_EQ(readFile(archive()), changed);
  }
}

TEST_F(PakEditing, KeepsThePermissionsAndLeavesNothingWhenCancelled) {
  ::chmod(archive().c_str(), 0640);
  auto edit = open();
  ASSERT_EQ(edit->replace(0, MemberContent::bytes(text(200000, "big"), "big")), "");
  PakEdit::WriteOptions cancel;
  int calls = 0;
  cancel.progress = [&](std::uint64_t done, std::uint64_t total) {
    EXPECT_LE(done, total);
    return ++calls < 2;
  };
  const auto cancelled = edit->write(cancel);
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_EQ(readFile(archive()), original);
  EXPECT_EQ(temporaryFiles(dir.path()), std::vector<std::string>{});

  ASSERT_TRUE(edit->write().ok());
  struct stat info{};
  ASSERT_EQ(::stat(archive().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A writer killed at any point leaves the whole old archive or the whole new
// one, and no temporary file.
TEST_F(PakEditing, AWriterKilledAtAnyPointLeavesTheOldOrTheNewArchive) {
  const auto stage = [&](PakEdit& edit) {
    ASSERT_EQ(edit.replace(index(edit, "alpha.txt"), MemberContent::file((dir / "alpha2.txt").string())), "");
    ASSERT_EQ(edit.add("new.txt", MemberContent::file((dir / "new.txt").string())), "");
    ASSERT_EQ(edit.remove(index(edit, "empty")), "");
  };
  Bytes edited;
  {
    auto edit = open();
    stage(*edit);
    ASSERT_TRUE(edit->write().ok());
    edited = readFile(archive());
  }
  bool sawOld = false, sawNew = false;
  std::vector<std::uint64_t> stops;
  for (std::uint64_t at = 0; at < edited.size(); at += edited.size() / 23 + 1) stops.push_back(at);
  stops.push_back(edited.size());      // every byte written, the directory not yet rewritten
  stops.push_back(edited.size() + 1);  // never: the writer ends
  for (const std::uint64_t stopAt : stops) {
    writeFile(archive(), original);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string problem;
      auto edit = PakEdit::open(archive().string(), problem);
      if (!edit) ::_exit(2);
      edit->replace(edit->find("alpha.txt")[0], MemberContent::file((dir / "alpha2.txt").string()));
      edit->add("new.txt", MemberContent::file((dir / "new.txt").string()));
      edit->remove(edit->find("empty")[0]);
      PakEdit::WriteOptions options;
      options.onWritten = [&](std::uint64_t written) {
        if (written >= stopAt) ::kill(::getpid(), SIGKILL);
      };
      ::_exit(edit->write(options).ok() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const Bytes now = readFile(archive());
    EXPECT_TRUE(now == original || now == edited) << "stopped at " << stopAt;
    (now == original ? sawOld : sawNew) = true;
    EXPECT_EQ(temporaryFiles(dir.path()), std::vector<std::string>{}) << "stopped at " << stopAt;
  }
  EXPECT_TRUE(sawOld);
  EXPECT_TRUE(sawNew);
}

TEST_F(PakEditing, AFullDiskLeavesTheOldArchiveAndSaysSo) {
  const auto small = dir / "small";
  std::filesystem::create_directory(small);
  testsupport::SmallDisk disk(small, 256 * 1024);
  if (!disk.mounted()) ZEN_SKIP_UNAVAILABLE("a small tmpfs (mounting one needs root)");
  const auto path = small / "game.pak";
  writeFile(path, original);
  writeFile(small / "filler", noise(256 * 1024 - original.size() - 40 * 1024, 3));
  std::string problem;
  auto edit = PakEdit::open(path.string(), problem);
  ASSERT_TRUE(edit) << problem;
  ASSERT_EQ(edit->add("big", MemberContent::bytes(noise(100000, 4), "big")), "");
  const auto result = edit->write();
  EXPECT_NE(result.problem.find(path.string()), std::string::npos) << result.problem;
  EXPECT_NE(result.problem.find("No space left on device"), std::string::npos) << result.problem;
  EXPECT_EQ(readFile(path), original);
  EXPECT_EQ(temporaryFiles(small), std::vector<std::string>{});
}

// A result past the format's 2 GiB is refused before anything is written.
TEST_F(PakEditing, AnArchivePastTwoGibibytesIsRefusedBeforeWriting) {
  Bytes head;
  appendPakHeader(head, 2);
  appendPakEntry(head, "a", 100, 0x60000000, 0x60000000);
  appendPakEntry(head, "b", 0x60000100, 0x60000000, 0x60000000);
  const auto path = dir / "huge.pak";
  if (!testsupport::makeSparseFile(path, 0xC0000100ull, "end")) ZEN_SKIP_UNAVAILABLE("a sparse 3 GiB file");
  {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    std::fwrite(head.data(), 1, head.size(), f);
    std::fclose(f);
  }
  std::string problem;
  auto edit = PakEdit::open(path.string(), problem);
  ASSERT_TRUE(edit) << problem;
  ASSERT_EQ(edit->rename(0, "c"), "");
  const auto result = edit->write();
  EXPECT_NE(result.problem.find("2 GiB"), std::string::npos) << result.problem;
  EXPECT_EQ(temporaryFiles(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace zen::archive
