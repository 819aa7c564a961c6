// zenconv against inputs that used to mislead it: outputs inside the input,
// two inputs for one output, what is no plain readable file, members that
// end short, hostile names and a file size limit. Each case says what was
// written, what the summary says, and the status.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "archive/implode.h"
#include "archive/pak_writer.h"
#include "convert/conversion_output.h"
#include "convert/export_run.h"
#include "images/planar_bitmap_writer.h"
#include "testsupport/fixtures.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace zen::convert {
namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;

// When the test runs as root, zenconv runs as this user instead, so a folder with no permissions
// really cannot be read and the unreadable-folder case fails as it expects.
constexpr uid_t kPlainUser = 65534;  // "nobody": root reads every folder

// Every file below `root` (folders only by what they hold), relative, sorted.
std::vector<std::string> filesBelow(const fs::path& root) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code forms keep an unreadable entry from throwing, and skip_permission_denied steps
  // over a folder that cannot be opened instead of ending the walk.
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end; it != end;
       it.increment(ec))
    if (!it->is_directory(ec)) names.push_back(it->path().lexically_relative(root).string());
  // Sorted, so the comparison with a case's expected list does not depend on the order in which
  // the folder is read.
  std::sort(names.begin(), names.end());
  return names;
}

// A small bitmap from the writer. Exported as a member, it becomes a PNG named after it with
// ".png" added.
Bytes bitmap() { return images::writePlanarBitmap({2, 2, Bytes{1, 2, 3, 4}, {}, std::nullopt}); }

// An archive of stored members that all lie in `data`: each name with the
// number of bytes of `data` it skips.
Bytes sharedDataPak(const std::vector<std::pair<std::string, std::uint32_t>>& members, const Bytes& data) {
  // Member data begins after the 20-byte header and, for each entry, 16 bytes plus the name. For
  // big, c1 and c2 that is 20 + 19 + 18 + 18 = 75.
  std::uint32_t offset = 20;
  for (const auto& [name, skip] : members) offset += 16 + static_cast<std::uint32_t>(name.size());
  Bytes pak;
  archive::appendPakHeader(pak, static_cast<std::uint32_t>(members.size()));
  for (const auto& [name, skip] : members) {
    // Each member runs from its skip to the end of `data` and is stored, so its packed and
    // original sizes are equal. A skip of 10 on 3000 bytes gives 2990 bytes starting 10 into the
    // shared data.
    const auto size = static_cast<std::uint32_t>(data.size()) - skip;
    archive::appendPakEntry(pak, name, offset + skip, size, size);
  }
  // The shared bytes appear once, after the directory, at the offset computed above.
  pak.insert(pak.end(), data.begin(), data.end());
  return pak;
}

// One triangle in OBJ and the same in STL. Both import to knot.msh, so they collide.
const char kTriangleObj[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
const char kTriangleStl[] =
    "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid t\n";

struct Case {
  const char* what;
  std::function<void(const fs::path& in)> prepare;  // fills the folder "in"
  std::vector<std::string> args;                    // run in "in"
  std::vector<std::string> written;                 // files below "in" afterwards (inputs included)
  std::vector<std::string> said;                    // lines of the summary
  // The exit status zenconv must end with.
  int status;
};

TEST(ZenconvHardening, EveryOddInputIsNamedAndOnlyWhatIsSoundIsWritten) {
  // Plain text, which export copies rather than converts.
  const Bytes text(3000, 't');
  // A compressed stream that decodes to 5000 bytes. A member claiming more ends short, and one
  // claiming less goes on past its size.
  Bytes shortStream = archive::implode(Bytes(5000, 'x'), 4096);
  const Case cases[] = {
      {"the default output folder is the input",
       [&](const fs::path& in) {
         // Export of "." with no -o writes below the input, in a folder named "in". The copies it
         // makes there are not taken as inputs again, so only the two files are copied.
         fs::create_directories(in / "sub");
         testsupport::writeFile(in / "a.txt", text);
         testsupport::writeFile(in / "sub/b.txt", text);
       },
       {"export", "-q", "."},
       {"a.txt", "in/a.txt", "in/sub/b.txt", "sub/b.txt"},
       {"0 converted, 2 copied, 0 failed"},
       0},
      {"the output folder is inside the input, spelled otherwise",
       [&](const fs::path& in) {
         // "./x/../x" names x itself once normalised, so the copy lands in x/x and is not copied a
         // second time.
         fs::create_directories(in / "x");
         testsupport::writeFile(in / "x/a.txt", text);
       },
       {"export", "-q", "-o", "./x/../x", "x"},
       {"x/a.txt", "x/x/a.txt"},
       {"0 converted, 1 copied, 0 failed"},
       0},
      {"the output folder is the input folder itself",
       [&](const fs::path& in) {
         // "x/." with output "." would put x's export in x itself, so the whole input fails and
         // nothing is written.
         fs::create_directories(in / "x");
         testsupport::writeFile(in / "x/a.txt", text);
       },
       {"export", "-q", "-o", ".", "x/."},
       {"x/a.txt"},
       {"0 converted, 0 copied, 1 failed", "failed: x/.: not exported: its output folder is the folder itself"},
       1},
      {"two members for one output",
       [&](const fs::path& in) {
         // a.btm exports to a.btm.png, the name of the second member. One file is written and the
         // other member fails.
         testsupport::writeFile(in / "x.pak", archive::buildPak({archive::storedMember("a.btm", bitmap()),
                                                                 archive::storedMember("a.btm.png", text)}));
       },
       {"export", "-q", "-o", "out", "x.pak"},
       {"out/x/a.btm.png", "x.pak"},
       {"1 failed", "is also the output of x.pak: a.btm"},
       1},
      {"two models for one mesh",
       [&](const fs::path& in) {
         // Both models import to out/knot.msh. The first one named is written and the second
         // fails.
         testsupport::writeText(in / "knot.msh.obj", kTriangleObj);
         testsupport::writeText(in / "knot.msh.stl", kTriangleStl);
       },
       {"import", "-o", "out", "knot.msh.obj", "knot.msh.stl"},
       {"knot.msh.obj", "knot.msh.stl", "out/knot.msh"},
       {"1 converted, 0 copied, 1 failed", "failed: knot.msh.stl: not written: out/knot.msh is also the output of knot.msh.obj"},
       1},
      {"an unreadable folder",
       [&](const fs::path& in) {
         fs::create_directories(in / "x/locked");
         testsupport::writeFile(in / "x/a.txt", text);
         testsupport::writeFile(in / "x/locked/b.txt", text);
         // The folder gets no permissions. They are restored after the run so the folder can be
         // listed and removed.
         fs::permissions(in / "x/locked", fs::perms::none);
       },
       {"export", "-q", "-o", "out", "x"},
       {"out/x/a.txt", "x/a.txt", "x/locked/b.txt"},
       {"0 converted, 1 copied, 1 failed", "failed: x/locked: cannot be read: Permission denied"},
       1},
      {"symbolic links",
       [&](const fs::path& in) {
         fs::create_directories(in / "x");
         fs::create_directories(in / "elsewhere");
         testsupport::writeFile(in / "elsewhere/real.txt", text);
         // The file link is copied as the file it names. The folder link and the dangling link
         // each fail.
         fs::create_symlink("../elsewhere/real.txt", in / "x/file-link.txt");
         fs::create_directory_symlink("../elsewhere", in / "x/folder-link");
         fs::create_symlink("../nothing", in / "x/dangling");
       },
       {"export", "-q", "-o", "out", "x"},
       {"elsewhere/real.txt", "out/x/file-link.txt", "x/dangling", "x/file-link.txt"},  // and x/folder-link
       {"0 converted, 1 copied, 2 failed", "failed: x/dangling: not exported: a symbolic link to nothing",
        "failed: x/folder-link: not exported: a symbolic link to a folder is not followed"},
       1},
      {"a FIFO",
       [&](const fs::path& in) {
         fs::create_directories(in / "x");
         testsupport::writeFile(in / "x/a.txt", text);
         // Opening a FIFO to read could block, which the 60-second timeout would catch. Export
         // must refuse it as not a regular file.
         ASSERT_EQ(mkfifo((in / "x/pipe").c_str(), 0666), 0);
       },
       {"export", "-q", "-o", "out", "x"},
       {"out/x/a.txt", "x/a.txt", "x/pipe"},
       {"0 converted, 1 copied, 1 failed", "failed: x/pipe: not exported: not a regular file"},
       1},
      {"a member over 64 MiB that ends short",
       [&](const fs::path& in) {
         // The entry claims one byte more than kMaxResourceInMemory (67108865 bytes in the
         // message), but its stream gives only 5000.
         testsupport::writeFile(in / "x.pak",
                                archive::buildPak({{"long.dat", shortStream, std::uint32_t(kMaxResourceInMemory + 1)}}));
       },
       {"export", "-q", "-o", "out", "x.pak"},
       {"x.pak"},
       {"0 converted, 0 copied, 1 failed", "failed: x.pak: long.dat: the member's stream ends after 5000 of 67108865 bytes"},
       1},
      {"broken member streams, small and over 64 MiB, and one that goes on past its size",
       [&](const fs::path& in) {
         Bytes broken = shortStream;
         broken[1] = 3;  // no dictionary size
         // small.dat and large.dat carry the broken stream on either side of the in-memory limit,
         // and each fails with its own message. longer.txt takes 4000 of its stream's 5000 bytes
         // and is copied.
         testsupport::writeFile(in / "x.pak", archive::buildPak({{"small.dat", broken, 9000},
                                                                 {"large.dat", broken, std::uint32_t(kMaxResourceInMemory + 1)},
                                                                 {"longer.txt", shortStream, 4000}}));
       },
       {"export", "-q", "-o", "out", "x.pak"},
       {"out/x/longer.txt", "x.pak"},
       {"0 converted, 1 copied, 2 failed", "failed: x.pak: large.dat: Error: Bad second header byte.",
        "failed: x.pak: small.dat: the member cannot be decoded: Error: Bad second header byte."},
       1},
      {"entries sharing one member's data",
       [&](const fs::path& in) {
         // All three entries name the same bytes, so c1 and c2 are aliases of big. They are only
         // noted, and the status stays 0.
         testsupport::writeFile(in / "x.pak", sharedDataPak({{"big", 0}, {"c1", 0}, {"c2", 0}}, text));
       },
       {"export", "-q", "-o", "out", "x.pak"},
       {"out/x/big", "x.pak"},
       {"0 converted, 1 copied, 0 failed", "note: x.pak: c1: not exported: an alias of big"},
       0},
      {"an entry inside another member's data",
       [&](const fs::path& in) { testsupport::writeFile(in / "x.pak", sharedDataPak({{"big", 0}, {"part", 10}}, text)); },
       {"export", "-q", "-o", "out", "x.pak"},
       {"out/x/big", "x.pak"},
       {"0 converted, 1 copied, 1 failed", "failed: x.pak: part: not exported: its data overlaps that of big"},
       1},
      {"entries sharing one member's data, exported with --shared",
       [&](const fs::path& in) {
         // With --shared, aliases and overlapping entries are each written as a file of their own.
         testsupport::writeFile(in / "x.pak", sharedDataPak({{"big", 0}, {"c1", 0}, {"part", 10}}, text));
       },
       {"export", "-q", "--shared", "-o", "out", "x.pak"},
       {"out/x/big", "out/x/c1", "out/x/part", "x.pak"},
       {"0 converted, 3 copied, 0 failed"},
       0},
      {"a symbolic link inside the output folder is not followed",
       [&](const fs::path& in) {
         testsupport::writeFile(in / "world.pak", archive::buildPak({archive::storedMember("a.txt", text)}));
         fs::create_directories(in / "elsewhere");
         fs::create_directories(in / "out");
         // out/world, where the archive's folder would go, is a link to elsewhere. Writing through
         // it would put files outside the output folder.
         fs::create_directory_symlink("../elsewhere", in / "out/world");
       },
       {"export", "-q", "-o", "out", "world.pak"},
       {"world.pak"},
       {"failed: world.pak: out/world is a symbolic link inside the output folder; it is not followed"},
       1},
      {"a member name that would drive the terminal",
       [&](const fs::path& in) {
         // One name holds an escape sequence, a bell and a "/..". The summary shows the control
         // bytes as \x escapes, and the name is refused.
         testsupport::writeFile(in / "x.pak", archive::buildPak({archive::storedMember("\x1B[2J\x07/..", text)}));
       },
       {"export", "-q", "-o", "out", "x.pak"},
       {"x.pak"},
       {"failed: x.pak: \\x1B[2J\\x07/..: not exported"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const fs::path in = dir / "in";
    fs::create_directory(in);
    c.prepare(in);
    testsupport::RunOptions options;
    options.cwd = in;
    // A hang fails this case instead of stalling every case after it.
    options.timeout = std::chrono::seconds(60);
    if (::geteuid() == 0) {  // as a plain user, who may read and write all but the locked folder
      // zenconv runs as nobody, and the owner of everything below is changed to match.
      options.user = kPlainUser;
      std::error_code ec;
      ::chown(dir.path().c_str(), kPlainUser, kPlainUser);
      // lchown changes the owner of each link itself, not of what it points to.
      for (fs::recursive_directory_iterator it(dir.path(), fs::directory_options::skip_permission_denied, ec), end;
           it != end; it.increment(ec))
        ::lchown(it->path().c_str(), kPlainUser, kPlainUser);
    }
    const auto r = testsupport::runProgram(testsupport::program("zenconv"), c.args, options);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, c.status) << r.out << r.err;
    // Each expected line need only appear somewhere in the output.
    for (const std::string& line : c.said) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // Whatever the case, no raw ESC byte may appear in the output.
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << "no raw escape reaches the terminal";
    std::error_code ec;
    // ec absorbs the cases that have no locked folder.
    fs::permissions(in / "x/locked", fs::perms::owner_all, ec);  // listed, and removed afterwards
    // The exact list, inputs included, shows that nothing else was written, not even a temporary
    // file.
    EXPECT_EQ(filesBelow(in), c.written);
  }
}

TEST(ZenconvHardening, AFileSizeLimitFailsTheFileWithAMessageAndLeavesNoTemporaryFile) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "in/x");
  // 64 KiB against a 16 KiB file size limit: writing big.dat fails with EFBIG, printed as "File
  // too large", while the 100-byte file is copied.
  testsupport::writeFile(dir / "in/x/big.dat", Bytes(64 * 1024, 'b'));
  testsupport::writeFile(dir / "in/x/small.dat", Bytes(100, 's'));
  testsupport::RunOptions options;
  options.cwd = dir / "in";
  options.fileSizeLimit = 16 * 1024;
  const auto r = testsupport::runProgram(testsupport::program("zenconv"), {"export", "-q", "-o", "out", "x"}, options);
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("1 copied, 1 failed"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("failed: x/big.dat: cannot write out/x/big.dat: File too large"), std::string::npos) << r.out;
  // No partly written or temporary copy of big.dat remains below the output.
  EXPECT_EQ(filesBelow(dir / "in"), (std::vector<std::string>{"out/x/small.dat", "x/big.dat", "x/small.dat"}));
}

TEST(ZenconvHardening, ThePiecesOfOneResourceAreWrittenTogetherOrNotAtAll) {
  testsupport::TempDir dir;
  testsupport::writeText(dir / "valley.btm.png", "older picture");
  // Two pieces of one resource: a 100-byte picture and a 64 KiB plane.
  core::Conversion conversion{true, {}, {{".png", Bytes(100, 'p')}, {".plane2.png", Bytes(64 * 1024, 's')}}, {}, {}};
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // 16 KiB lets the picture be written and stops the plane.
  const rlimit small{16 * 1024, old.rlim_max};  // the second plane does not fit, as on a full disk
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool written = writePieces(dir / "valley.btm", conversion, error);
  // Restored before any check, so a failed expectation cannot leave the limit on the tests that
  // follow.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(written);
  EXPECT_NE(error.find("valley.btm.plane2.png: File too large"), std::string::npos) << error;
  EXPECT_EQ(testsupport::readText(dir / "valley.btm.png"), "older picture") << "the picture waits for its plane";
  // No temporary file of either piece remains beside the older picture.
  EXPECT_EQ(filesBelow(dir.path()), std::vector<std::string>{"valley.btm.png"});
}

TEST(ZenconvHardening, APieceThatCannotBePutInPlaceLeavesTheEarlierExportAsItWas) {
  // The picture is renamed into place first, then its plane meets a folder
  // of its name: the picture must come back to the earlier export's, and a
  // piece that had no earlier file must go again.
  for (const bool earlierPicture : {true, false}) {
    SCOPED_TRACE(earlierPicture ? "over an earlier export" : "a first export");
    testsupport::TempDir dir;
    if (earlierPicture) testsupport::writeText(dir / "valley.btm.png", "older picture");
    // A folder with the plane's name, so the plane cannot be renamed into place.
    fs::create_directory(dir / "valley.btm.plane2.png");
    core::Conversion conversion{true, {}, {{".png", Bytes(100, 'p')}, {".plane2.png", Bytes(100, 's')}}, {}, {}};
    std::string error;
    EXPECT_FALSE(writePieces(dir / "valley.btm", conversion, error));
    EXPECT_NE(error.find("cannot write " + (dir / "valley.btm.plane2.png").string()), std::string::npos) << error;
    // With no earlier picture, nothing is left but the blocking folder, which filesBelow does not
    // list.
    EXPECT_EQ(filesBelow(dir.path()), earlierPicture ? std::vector<std::string>{"valley.btm.png"} : std::vector<std::string>{});
    if (earlierPicture) {
      EXPECT_EQ(testsupport::readText(dir / "valley.btm.png"), "older picture");
    }
    // The blocking folder itself is left untouched.
    EXPECT_TRUE(fs::is_directory(dir / "valley.btm.plane2.png"));
  }
}

// Each worker holds one resource: -j above the processors only when forced.
TEST(ExportWorkers, NoMoreThanTheProcessorsUnlessForced) {
  struct Case {
    unsigned requested;
    bool forced;
    unsigned processors;
    unsigned workers;
  };
  // From these cases: with no request, the processor count is taken; a request is capped at the
  // processors unless forced; zero processors count as one. So 5 requested on 0 processors gives
  // 1, and 8 forced on 2 gives 8.
  for (const Case& c : {Case{0, false, 2, 2}, {0, true, 8, 8}, {1, false, 2, 1}, {2, false, 2, 2}, {8, false, 2, 2},
                        {999, false, 4, 4}, {8, true, 2, 8}, {0, false, 0, 1}, {5, false, 0, 1}})
    EXPECT_EQ(workerCount(c.requested, c.forced, c.processors), c.workers)
        << c.requested << (c.forced ? " forced" : "") << " on " << c.processors;
}

}  // namespace
}  // namespace zen::convert
