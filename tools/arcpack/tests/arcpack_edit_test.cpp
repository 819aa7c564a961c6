// arcpack editing archives in place, as a user runs it: the result read back
// with arcex, and compared byte for byte with the archive it came from.

#include <gtest/gtest.h>

#include <map>

#include "archive/implode.h"
#include "archive/pak_directory.h"
#include "archive/pak_edit.h"
#include "testsupport/fixtures.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace zen::arcpack {
namespace {

using testsupport::Bytes;
using testsupport::readFile;
using testsupport::runProgram;

// Repeats numbered lines of `seed` until at least `size` bytes, then cuts to exactly `size`; the
// number cycles 0 to 40, so the text is repetitive enough to implode. For example, text(10, "eq")
// is "eq 0\neq 1\n".
Bytes text(std::size_t size, const std::string& seed) {
  std::string t;
  for (int i = 0; t.size() < size; ++i) t += seed + " " + std::to_string(i % 41) + "\n";
  t.resize(size);
  return Bytes(t.begin(), t.end());
}

// A member as stored: its entry and packed bytes.
struct Packed {
  archive::PakEntry entry;
  Bytes bytes;
};

// Cuts each member's packed bytes out of the whole file by its entry's offset and packedSize, in
// directory order. A directory that does not read fails the current test and gives an empty list.
// `header`, when given, receives the archive's header.
std::vector<Packed> packedMembers(const std::filesystem::path& path, archive::PakHeader* header = nullptr) {
  const auto directory = archive::readPakDirectory(path.string());
  EXPECT_TRUE(directory) << path;
  if (!directory) return {};
  if (header) *header = directory->header;
  const Bytes file = readFile(path);
  std::vector<Packed> members;
  for (const auto& e : directory->entries)
    members.push_back({e, Bytes(file.begin() + e.offset, file.begin() + e.offset + e.packedSize)});
  return members;
}

class ArcpackEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdemo writes its demo tree under dir/demo, which supplies three of the four archives every
    // edit is tried on. The two input files below are the replacement and the addition those edits
    // use.
    const auto demo = runProgram(testsupport::program("mkdemo"), {(dir / "demo").string()}, dir.path());
    ASSERT_EQ(demo.exitCode, 0) << demo.err;
    archives = {testsupport::fixture("game/sample.pak"), dir / "demo/zn/world.pak", dir / "demo/zn/mixed.pak",
                dir / "demo/zn/stored.pak"};
    testsupport::writeFile(dir / "edited.bin", text(7000, "edited"));
    testsupport::writeFile(dir / "added.txt", text(3000, "added"));
  }
  testsupport::ProgramResult arcpack(const std::vector<std::string>& args) {
    return runProgram(testsupport::program("arcpack"), args, dir.path());
  }
  // The members arcex extracts from `archive`, by name.
  std::map<std::string, Bytes> extracted(const std::filesystem::path& archive) {
    const auto out = dir / "out";
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    const auto run = runProgram(testsupport::program("arcex"), {"-e", archive.string()}, out);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    std::map<std::string, Bytes> files;
    for (const auto& e : std::filesystem::directory_iterator(out)) files[e.path().filename()] = readFile(e.path());
    return files;
  }

  testsupport::TempDir dir;
  std::vector<std::filesystem::path> archives;
};

// Over the fixtures and the demo's archives, each change and each pair of
// two in one command: arcex gives the expected members, and the header, the
// order and every untouched member's packed bytes are the old archive's.
TEST_F(ArcpackEdit, EachChangeAndEachPairGivesTheExpectedArchive) {
  struct Change {
    std::string label;
    // Each placeholder is replaced below by the name of that member of the source archive.
    std::vector<std::string> args;  // after ARCHIVE; {first}, {second}, {last} name members
  };
  const std::vector<Change> changes = {
      {"replace", {"{first}=edited.bin"}},
      {"add", {"added.txt"}},
      {"delete", {"--delete", "{last}"}},
      {"rename", {"--rename", "{second}=renamed.dat"}},
  };
  for (const auto& source : archives) {
    const auto before = packedMembers(source);
    // At least three members make {first}, {second} and {last} three different members, so no two
    // changes touch the same one.
    ASSERT_GE(before.size(), 3u) << source;
    const std::map<std::string, Bytes> oldFiles = extracted(source);
    const std::string first = before[0].entry.name, second = before[1].entry.name, last = before.back().entry.name;
    // Starting b at a covers each change alone (a == b) and each unordered pair once: 4 singles
    // and 6 pairs, or 10 runs per archive.
    for (std::size_t a = 0; a < changes.size(); ++a)
      for (std::size_t b = a; b < changes.size(); ++b) {
        SCOPED_TRACE(source.filename().string() + ": " + changes[a].label + (a == b ? "" : " + " + changes[b].label));
        const auto path = dir / "edit.pak";
        // Each run edits a fresh copy, so changes from one run never carry into the next.
        std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
        const std::vector<std::size_t> applied = a == b ? std::vector<std::size_t>{a} : std::vector<std::size_t>{a, b};
        std::vector<std::string> args = {"-u", "edit.pak"};
        for (std::size_t c : applied)
          for (std::string arg : changes[c].args) {
            // Only the first occurrence of each placeholder in an argument is replaced.
            for (const auto& [key, name] : {std::pair<std::string, std::string>{"{first}", first}, {"{second}", second}, {"{last}", last}})
              if (const auto at = arg.find(key); at != std::string::npos) arg.replace(at, key.size(), name);
            args.push_back(arg);
          }
        const auto run = arcpack(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;

        // What the member list should be, in order.
        std::vector<std::pair<std::string, std::string>> expected;  // name, the old member it carries ("" when new)
        // The model begins as the old order, with each entry carrying its own old member. The
        // applied changes then rewrite it the way arcpack is expected to.
        for (const auto& m : before) expected.push_back({m.entry.name, m.entry.name});
        std::map<std::string, Bytes> files = oldFiles;
        for (std::size_t c : applied) {
          const std::string& label = changes[c].label;
          if (label == "replace") {
            // A replaced member keeps its place but carries no old bytes, so only its name is
            // compared below.
            expected[0].second = "";
            files[first] = readFile(dir / "edited.bin");
          } else if (label == "add") {
            expected.push_back({"added.txt", ""});
            files["added.txt"] = readFile(dir / "added.txt");
          } else if (label == "delete") {
            // Removed by the old last name. An added member is appended after it, and a renamed
            // member is the second, so neither is removed.
            std::erase_if(expected, [&](const auto& e) { return e.first == last; });
            files.erase(last);
          } else if (label == "rename") {
            // The renamed entry keeps its second place and still carries the old member's packed
            // bytes, since `.second` still holds the old name.
            expected[1].first = "renamed.dat";
            // The bytes are copied under the new name before the old key is erased.
            files["renamed.dat"] = files[second];
            files.erase(second);
          }
        }
        EXPECT_EQ(extracted(path), files);

        archive::PakHeader oldHeader, newHeader;
        packedMembers(source, &oldHeader);
        const auto after = packedMembers(path, &newHeader);
        // The archive's header words 8 and 12 must come through an edit unchanged.
        EXPECT_EQ(newHeader.word8, oldHeader.word8);
        EXPECT_EQ(newHeader.word12, oldHeader.word12);
        ASSERT_EQ(after.size(), expected.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
          EXPECT_EQ(after[i].entry.name, expected[i].first);
          // A kept or renamed member must keep its packed bytes and original size exactly. Entries
          // marked new have no old member to match, so only their names are checked.
          for (const auto& old : before)
            if (old.entry.name == expected[i].second) {
              EXPECT_EQ(after[i].bytes, old.bytes) << old.entry.name;
              EXPECT_EQ(after[i].entry.originalSize, old.entry.originalSize) << old.entry.name;
            }
        }
      }
  }
}

// A replaced imploded member keeps its stream's dictionary size and a stored
// one stays stored, unless -d or -s says otherwise.
TEST_F(ArcpackEdit, ReplacedMembersKeepTheirPackingUnlessTold) {
  struct Case {
    std::string archive, member;
    std::vector<std::string> flags;
    // 0 means the member must be stored. Otherwise it is the dictionary size its implode stream
    // must declare.
    unsigned dictionary;  // 0: stored
  };
  // Without flags, each member keeps its own packing: 1024 or 2048 in mixed.pak, stored in
  // stored.pak. -d and -s override that in either direction.
  const std::vector<Case> cases = {
      {"mixed.pak", "thumb.btm", {}, 1024},        {"mixed.pak", "ring.msh", {}, 2048},
      {"mixed.pak", "ring.msh", {"-d", "4096"}, 4096}, {"mixed.pak", "ring.msh", {"-s"}, 0},
      {"stored.pak", "notes.txt", {}, 0},          {"stored.pak", "notes.txt", {"-d", "2048"}, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive + " " + c.member + " " + (c.flags.empty() ? "" : c.flags[0]));
    std::filesystem::copy_file(dir / "demo/zn" / c.archive, dir / "e.pak", std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> args = {"-u"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    args.insert(args.end(), {"e.pak", c.member + "=edited.bin"});
    const auto run = arcpack(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const auto& m : packedMembers(dir / "e.pak"))
      if (m.entry.name == c.member) {
        EXPECT_EQ(m.entry.isStored(), c.dictionary == 0);
        if (c.dictionary) {
          // The dictionary size is read from the member's packed stream itself, not from the
          // entry.
          EXPECT_EQ(archive::implodeDictionarySize(m.bytes), c.dictionary);
        }
      }
    EXPECT_EQ(extracted(dir / "e.pak")[c.member], readFile(dir / "edited.bin"));
  }
}

// A dry run lists each planned change and a summary but leaves the archive byte for byte as it
// was. The real run then reports the same changes in the past tense.
TEST_F(ArcpackEdit, SaysWhatItDidAndADryRunWritesNothing) {
  const auto world = dir / "demo/zn/world.pak";
  const Bytes old = readFile(world);
  const std::vector<std::string> changes = {"readme.txt=edited.bin", "added.txt", "--delete", "intro.seq", "--rename", "knot.amh=anim.amh"};
  std::vector<std::string> dry = {"-u", "--dry-run", world.string()};
  dry.insert(dry.end(), changes.begin(), changes.end());
  const auto planned = arcpack(dry);
  ASSERT_EQ(planned.exitCode, 0) << planned.err;
  EXPECT_EQ(planned.out,
            "would replace readme.txt from edited.bin\n"
            "would add added.txt from added.txt\n"
            "would delete intro.seq\n"
            "would rename knot.amh to anim.amh\n" +
                world.string() + ": 1 replaced, 1 added, 1 deleted, 1 renamed; nothing written (dry run)\n");
  EXPECT_EQ(readFile(world), old);

  std::vector<std::string> real = {"-u", world.string()};
  real.insert(real.end(), changes.begin(), changes.end());
  const auto done = arcpack(real);
  ASSERT_EQ(done.exitCode, 0) << done.err;
  // 7000 is the size text() gives edited.bin in SetUp.
  EXPECT_NE(done.out.find("replaced readme.txt from edited.bin: 7000 bytes, imploded (dictionary 4096) to "),
            std::string::npos) << done.out;
  // world.pak has 7 members; one added and one deleted leaves 7. The byte count reported must
  // equal the size of the archive now on disk.
  EXPECT_NE(done.out.find("deleted intro.seq\nrenamed knot.amh to anim.amh\n" + world.string() +
                          ": 1 replaced, 1 added, 1 deleted, 1 renamed; 7 members, " +
                          std::to_string(std::filesystem::file_size(world)) + " bytes\n"),
            std::string::npos) << done.out;
}

// Wrong requests write nothing and say why, with status 1.
TEST_F(ArcpackEdit, WrongRequestsWriteNothing) {
  const auto world = dir / "demo/zn/world.pak";
  const Bytes old = readFile(world);
  // A file whose name holds "=" is read as NAME=FILE unless it is written with a leading "./", as
  // the last check shows.
  testsupport::writeFile(dir / "a=b.txt", text(10, "eq"));
  const std::string w = world.string();
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-u", w, "--delete", "nothing.txt"}, "no member is named nothing.txt"},
      {{"-u", w, "--rename", "readme.txt=knot.msh"}, "a member named \"knot.msh\" is in the archive already"},
      {{"-u", w, "--rename", "readme.txt=sub/x"}, "cannot hold"},
      {{"-u", w, "missing.bin"}, "cannot read missing.bin: No such file or directory"},
      {{"-u", w, "readme.txt=edited.bin", "--delete", "readme.txt"}, "readme.txt is named twice"},
      {{"-u", w, "a=b.txt"}, "cannot read b.txt"},  // NAME=FILE: member "a" from the file b.txt
      {{"-u", (dir / "demo/zn/valley.btm").string(), "added.txt"}, "is not a PAK archive"},
      {{w, "--rename", "readme.txt"}, "usage:"},
      {{w, "added.txt", "--delete", "intro.seq"}, "usage:"},  // files to put in need -u
      {{"-u", w}, "usage:"},
  };
  // Every case must exit 1, print the expected words on stderr, and leave world.pak untouched.
  for (const auto& [args, words] : cases) {
    SCOPED_TRACE(args.back());
    const auto run = arcpack(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(words), std::string::npos) << run.err;
    EXPECT_EQ(readFile(world), old);
  }
  // "./" makes a file whose name holds "=" a file.
  const auto run = arcpack({"-u", w, "./a=b.txt"});
  // Accepted as a plain file, the member is named a=b.txt and holds the file's 10 bytes.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(extracted(world)["a=b.txt"], text(10, "eq"));
}

}  // namespace
}  // namespace zen::arcpack
