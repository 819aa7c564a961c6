// mshex as a script would run it: output files, standard output and error,
// exit codes.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "core/little_endian.h"
#include "mesh/mesh_writer.h"
#include "testsupport/fixtures.h"
#include "testsupport/output_cases.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace zen {
namespace {

using testsupport::fixture;
using testsupport::program;
using testsupport::readText;
using testsupport::runProgram;
using testsupport::TempDir;

// True only for a non-empty text whose one line break is its last character. "a\n" passes, while
// "a\nb\n" and "" fail.
bool oneLine(const std::string& text) { return !text.empty() && text.find('\n') == text.size() - 1; }

TEST(Mshex, WritesTheExportBesideTheMesh) {
  TempDir dir;
  // The mesh is copied into the temporary folder so its cube.msh.x export lands there, beside the
  // copy.
  std::filesystem::copy_file(fixture("game/cube.msh"), dir / "cube.msh");
  const auto result = runProgram(program("mshex"), {"cube.msh"}, dir.path());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readText(dir / "cube.msh.x"), readText(fixture("game/cube.x")));
}

TEST(Mshex, PrintsTheReport) {
  const auto result = runProgram(program("mshex"), {"-i", fixture("game/cube.msh").string()});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, readText(fixture("game/cube.msh.report.txt")));
  EXPECT_EQ(result.err, "");

  const auto amh = runProgram(program("mshex"), {"-i", fixture("game/wuson.amh").string()});
  EXPECT_EQ(amh.exitCode, 0);
  // The report lines end in CR LF, and its counts come straight from wuson.amh.
  EXPECT_TRUE(amh.out.starts_with("Objects:\t1\r\nVertexes:\t11184\r\nPolygons:\t3732\r\nTexture(s) information(s):2\r\n"))
      << amh.out;
}

TEST(Mshex, WrongCommandLinesGiveTheUsage) {
  TempDir dir;
  // These are: no argument, -i without a file, an unknown option, two files, -i with two files,
  // and a lone "-". The last is refused because a conversion argument must not start with '-'.
  const std::vector<std::vector<std::string>> lines = {{}, {"-i"}, {"-x", "a.msh"}, {"a.msh", "b.msh"},
                                                      {"-i", "a.msh", "b.msh"}, {"-"}};
  for (const auto& args : lines) {
    const auto result = runProgram(program("mshex"), args, dir.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("usage: mshex FILE"), std::string::npos) << result.err;
  }
  // No refused command line may leave any file behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Mshex, FailuresNameTheFileAndTheReason) {
  TempDir dir;
  testsupport::writeText(dir / "notes.msh", "not a mesh at all, just some text");
  testsupport::Bytes broken = mesh::writeMesh(mesh::Mesh{});
  // Byte 59 is the high byte of the little-endian count at offset 56. Setting 0x80 turns the empty
  // mesh's count of 0 into 0x80000000, which the report shows as -2147483648.
  broken[56 + 3] = 0x80;  // vertex count negative
  testsupport::writeFile(dir / "broken.msh", broken);
  testsupport::writeFile(dir / "good.msh", mesh::writeMesh(mesh::Mesh{}));
  // A folder named like the export makes the save fail with EISDIR.
  std::filesystem::create_directory(dir / "good.msh.x");
  // This earlier export must survive the failed load of broken.msh.
  testsupport::writeText(dir / "broken.msh.x", "an earlier export");

  const struct {
    std::vector<std::string> args;
    const char* named;
    const char* reason;
  } cases[] = {
      {{"missing.msh"}, "missing.msh", "No such file"},
      {{"-i", "missing.msh"}, "missing.msh", "No such file"},
      {{"notes.msh"}, "notes.msh", "no resource header"},
      {{"broken.msh"}, "broken.msh", "negative vertex count"},
      {{"good.msh"}, "good.msh.x", std::strerror(EISDIR)},
  };
  // Every failure must exit 1 with exactly one stderr line that names the file and contains the
  // reason.
  for (const auto& c : cases) {
    const auto result = runProgram(program("mshex"), c.args, dir.path());
    EXPECT_EQ(result.exitCode, 1) << c.named;
    EXPECT_TRUE(oneLine(result.err)) << result.err;
    EXPECT_NE(result.err.find(std::string("mshex: ") + c.named + ": "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
  }
  // Nothing written for a mesh that does not load; what was there stays.
  EXPECT_EQ(readText(dir / "broken.msh.x"), "an earlier export");
  EXPECT_FALSE(std::filesystem::exists(dir / "notes.msh.x"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "good.msh.x"));

  // The report still shows how far loading got, and the exit code says it failed.
  const auto report = runProgram(program("mshex"), {"-i", "broken.msh"}, dir.path());
  EXPECT_EQ(report.exitCode, 1);
  // With -i, the report still comes out for a mesh that fails to load, yet the exit code is 1.
  EXPECT_TRUE(report.out.starts_with("Objects:\t1\r\nVertexes:\t-2147483648\r\n")) << report.out;
  EXPECT_TRUE(oneLine(report.err)) << report.err;
}

// The report prints texture texts with control characters escaped; the
// export says how many coordinates it had to write as 0.
TEST(Mshex, TextsArePrintedSafelyAndReplacedCoordinatesCounted) {
  TempDir dir;
  mesh::Mesh m;
  // NaN and infinity are the two coordinates that the export must write as 0 and count.
  m.vertices = {{std::numeric_limits<float>::quiet_NaN(), 1, std::numeric_limits<float>::infinity(), 0}, {1, 2, 3, 0}};
  mesh::TextureInfo info;
  info.a = "stone\r\nInfo# 9";
  info.b = "\x1B]0;title\x07";
  m.textures = {info};
  testsupport::writeFile(dir / "m.msh", mesh::writeMesh(m));

  const auto report = runProgram(program("mshex"), {"-i", "m.msh"}, dir.path());
  EXPECT_EQ(report.exitCode, 0);
  // CR, LF, ESC and BEL in the texture texts appear as \x0D, \x0A, \x1B and \x07.
  EXPECT_NE(report.out.find(" a) stone\\x0D\\x0AInfo# 9\r\n b) \\x1B]0;title\\x07\r\n"), std::string::npos) << report.out;

  const auto exported = runProgram(program("mshex"), {"m.msh"}, dir.path());
  EXPECT_EQ(exported.exitCode, 0);
  EXPECT_EQ(exported.err, "mshex: m.msh.x: 2 coordinates that were no numbers (nan or inf) written as 0\n");
  // The first vertex, (NaN, 1, inf), is written as 0;1;0.
  EXPECT_NE(readText(dir / "m.msh.x").find("\r\n0;1;0;,\r\n1;2;3;;\r\n"), std::string::npos);
}

TEST(MshexOutput, NamesInTheWayAndFoldersThatCannotTakeTheFile) {
  mesh::Mesh m;
  // The 3000 vertices give an export of some size to write into the output cases.
  for (int i = 0; i < 3000; ++i) m.vertices.push_back({i * 0.25f, -i * 1.5f, i / 7.0f, 0});
  const testsupport::Bytes bytes = mesh::writeMesh(m);
  testsupport::runOutputCases({"mshex", {"m.msh"}, "m.msh.x",
                               [&](const std::filesystem::path& work) { testsupport::writeFile(work / "m.msh", bytes); },
                               0, {1}});
}

}  // namespace
}  // namespace zen
