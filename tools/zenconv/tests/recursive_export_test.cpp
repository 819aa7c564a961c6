// zenconv export --recursive: archives inside archives (PAK, and the ZIP
// wrapper the explorer saves) become folders of their members, byte for
// byte; a nest too deep is refused in the summary and copied as it is.

#include <gtest/gtest.h>

#include <map>

#include "archive/implode.h"
#include "archive/pak_writer.h"
#include "archive/zip_wrapper.h"
#include "testsupport/fixtures.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace zen::zenconv {
namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;

// A buffer of `size` copies of the byte `c`, so each member's content shows which member it came
// from.
Bytes text(char c, std::size_t size) { return Bytes(size, static_cast<std::uint8_t>(c)); }

// Every file under `root`, with its bytes, by its path below `root`.
std::map<std::string, Bytes> tree(const fs::path& root) {
  // Keys are paths relative to `root`, so two trees can be compared whatever folder they were
  // written under.
  std::map<std::string, Bytes> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = testsupport::readFile(e.path());
  return files;
}

// Runs the built zenconv program in quiet mode into `out`. With `recursive`, it adds --recursive
// before the archive path.
testsupport::ProgramResult exportTo(const fs::path& out, const fs::path& archive, bool recursive) {
  std::vector<std::string> args{"export", "-q", "-o", out.string()};
  if (recursive) args.push_back("--recursive");
  args.push_back(archive.string());
  return testsupport::runProgram(testsupport::program("zenconv"), args);
}

// Three levels of PAK, one of them imploded, plus a ZIP wrapper holding an imploded stream. Each
// archive must become a folder named without its extension, while the ZIP gets a ".zip.d" folder.
TEST(RecursiveExport, ArchivesInsideArchivesBecomeFoldersOfTheirMembers) {
  testsupport::TempDir dir;
  const Bytes deep = text('d', 700), mid = text('m', 500), top = text('t', 300), note = text('n', 4000);
  const Bytes inner = archive::buildPak({archive::storedMember("deep.txt", deep)});
  const Bytes middle = archive::buildPak({archive::storedMember("mid.txt", mid), archive::storedMember("inner.pak", inner)});
  // The note is large enough (4000 bytes) that the wrapper holds a compressed stream, given with
  // its original size and CRC.
  const Bytes stream = archive::implode(note, 1024);
  const Bytes zip = archive::buildZipWrapper("note.txt", stream, 4000, archive::explodedCrc32(stream, 4000));
  // middle.pak is given as an explicit member of imploded bytes plus original size, so the
  // recursive export must decompress it before opening it as an archive.
  testsupport::writeFile(dir / "outer.pak",
                         archive::buildPak({archive::storedMember("top.txt", top),
                                            {"middle.pak", archive::implode(middle, 1024), static_cast<std::uint32_t>(middle.size())},
                                            archive::storedMember("note.txt.zip", zip)}));

  const auto run = exportTo(dir / "out", dir / "outer.pak", true);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  // Every member comes out byte for byte at the depth of its nesting.
  EXPECT_EQ(tree(dir / "out"), (std::map<std::string, Bytes>{{"outer/top.txt", top},
                                                             {"outer/middle/mid.txt", mid},
                                                             {"outer/middle/inner/deep.txt", deep},
                                                             {"outer/note.txt.zip.d/note.txt", note}}));
  // Without the option each nested archive is one file, as before.
  const auto flat = exportTo(dir / "flat", dir / "outer.pak", false);
  // Without --recursive, middle.pak comes out decompressed but whole, and the ZIP wrapper comes
  // out as stored.
  EXPECT_EQ(flat.exitCode, 0) << flat.out << flat.err;
  EXPECT_EQ(tree(dir / "flat"), (std::map<std::string, Bytes>{
                                    {"outer/top.txt", top}, {"outer/middle.pak", middle}, {"outer/note.txt.zip", zip}}));
}

TEST(RecursiveExport, ANestTooDeepIsRefusedAndCopiedAsItIs) {
  testsupport::TempDir dir;
  // Builds eleven nested PAKs. bomb.pak holds level0.pak, which holds level1.pak, and so on down
  // to level9.pak, which holds end.txt.
  Bytes bomb = archive::buildPak({archive::storedMember("end.txt", text('e', 10))});
  Bytes level8;
  for (int i = 9; i >= 0; --i) {
    // This is captured before the wrap at i == 8, so level8 is the content stored as "level8.pak":
    // the PAK holding level9.pak.
    if (i == 8) level8 = bomb;
    bomb = archive::buildPak({archive::storedMember("level" + std::to_string(i) + ".pak", bomb)});
  }
  testsupport::writeFile(dir / "bomb.pak", bomb);
  const auto run = exportTo(dir / "out", dir / "bomb.pak", true);
  // The refused nest counts as a failure, so the run exits with 1 even though the archive is still
  // copied.
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("1 failed\n"), std::string::npos) << run.out;
  // The summary gives the whole chain of member names down to the archive that was not opened.
  EXPECT_NE(run.out.find("/bomb.pak: level0.pak: level1.pak: level2.pak: level3.pak: level4.pak: level5.pak: "
                         "level6.pak: level7.pak: level8.pak: exported as it is, not as a folder: archives nest "
                         "deeper than 8 here"),
            std::string::npos)
      << run.out;
  // Folders are made for level0 through level7; level8.pak is written as the bytes it holds.
  EXPECT_EQ(tree(dir / "out"),
            (std::map<std::string, Bytes>{{"bomb/level0/level1/level2/level3/level4/level5/level6/level7/level8.pak", level8}}));
}

}  // namespace
}  // namespace zen::zenconv
