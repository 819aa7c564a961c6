// sonex as a user runs it: the WAV file beside the input, console lines, exit statuses.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/little_endian.h"
#include "sound/sound_effect_writer.h"
#include "testsupport/fixtures.h"
#include "testsupport/output_cases.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace zen::sonex {
namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::readFile;

// Kept equal to the banner the program prints first; every expected console text below begins with
// it.
const std::string kBanner = "SONEX 1.00 - sound effect to WAV converter\n";

// Runs the built program with the temporary folder as working folder, so relative names in `args`
// resolve there and the WAV lands beside the input.
testsupport::ProgramResult sonex(const testsupport::TempDir& dir, const std::vector<std::string>& args) {
  return testsupport::runProgram(testsupport::program("sonex"), args, dir.path());
}

// Each frame holds 160 samples of a sine wave; its amplitude of 5000 keeps every sample well
// inside the 16-bit range.
Bytes soundEffect(std::size_t frames, std::uint32_t rate = 22050, std::int16_t mode = 1) {
  std::vector<std::int16_t> samples(frames * 160);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(5000 * std::sin(i * 0.1));
  return sound::writeSoundEffect(samples, rate, mode);
}

// A fixture under "sound/" and the line the program must print after the banner for it.
struct FixtureCase {
  const char* name;
  const char* resultLine;
};
// Makes gtest show a case by its fixture name instead of the struct's raw bytes.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.name; }

class SonexFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

// Each run gets a fresh folder holding a copy of the fixture, and the WAV written there must equal
// the stored reference WAV byte for byte.
TEST_P(SonexFixtureTest, WritesTheWavFileSampleForSample) {
  const std::string name = GetParam().name;
  testsupport::TempDir dir;
  fs::copy_file(testsupport::fixture("sound/" + name), dir / name);
  const auto result = sonex(dir, {name});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, kBanner + GetParam().resultLine);
  EXPECT_EQ(readFile(dir / (name + ".wav")), readFile(testsupport::fixture("sound/" + name + ".wav")));
}

INSTANTIATE_TEST_SUITE_P(Sound, SonexFixtureTest,
                         ::testing::Values(FixtureCase{"speech.sfx", "PCM, 22050 Hz; 16 bits; Mono\n"},
                                           FixtureCase{"badframe.sfx", "PCM, 11025 Hz; 16 bits; Stereo\n"},
                                           FixtureCase{"empty.sfx", "PCM, 22050 Hz; 16 bits; Mono\n"}),
                         [](const auto& info) {
                           // Test names are the fixture names cut at the first dot ("speech.sfx"
                           // gives "speech"), since gtest takes no dots in a test name.
                           const std::string name = info.param.name;
                           return name.substr(0, name.find('.'));
                         });

// The expected text ends with the first four bytes as a signed number and no line break, exactly
// as run prints it; no WAV may be left behind.
TEST(Sonex, RiffFileIsNoSoundEffect) {
  testsupport::TempDir dir;
  fs::copy_file(testsupport::fixture("sound/notsfx.sfx"), dir / "notsfx.sfx");
  const auto result = sonex(dir, {"notsfx.sfx"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, kBanner + "sfx format not supported\n 1179011410");
  EXPECT_FALSE(fs::exists(dir / "notsfx.sfx.wav"));
}

// No arguments and two arguments both give the usage line alone; an input that is not there gives
// "not found" and no WAV.
TEST(Sonex, UsageAndMissingInput) {
  testsupport::TempDir dir;
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"a.sfx", "b.sfx"}}) {
    const auto result = sonex(dir, args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, kBanner + "[Usage] : sonex.exe <sfx filename>\n");
  }
  const auto result = sonex(dir, {"gone.sfx"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, kBanner + "gone.sfx not found\n");
  EXPECT_FALSE(fs::exists(dir / "gone.sfx.wav"));
}

TEST(Sonex, SizesFollowTheWholeFrames) {
  testsupport::TempDir dir;
  // Mode 0 is expected to come out as "Stereo" below.
  Bytes input = soundEffect(3, 8000, 0);
  input.resize(input.size() + 10, 0xD0);  // a tail that is no frame
  // A 20-byte header, 33 bytes for each of the 3 frames, then the 10-byte tail: 129 bytes.
  ASSERT_EQ(input.size(), 20u + 33 * 3 + 10);
  testsupport::writeFile(dir / "s.sfx", input);
  // An older WAV of 5000 bytes must be replaced, as the size check below shows.
  testsupport::writeFile(dir / "s.sfx.wav", Bytes(5000, 1));  // replaced
  const auto result = sonex(dir, {"s.sfx"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, kBanner + "PCM, 8000 Hz; 16 bits; Stereo\n");
  const Bytes wav = readFile(dir / "s.sfx.wav");
  // 1006 = 46 header bytes + 960 sample bytes; the 10-byte tail adds nothing.
  ASSERT_EQ(wav.size(), 1006u);
  // The RIFF size counts everything after its first 8 bytes: 1006 - 8 = 998.
  EXPECT_EQ(core::readU32le(&wav[4]), 998u);
  EXPECT_EQ(core::readU32le(&wav[24]), 22050u);  // whatever the sound effect says
  // The data size: 3 frames × 160 samples × 2 bytes = 960.
  EXPECT_EQ(core::readU32le(&wav[42]), 960u);

  // Only the signature and a part of the header: no frames.
  testsupport::writeFile(dir / "h.sfx", {0x32, 0x54, 0x76, 0x98, 1, 0, 0, 0, 0, 0, 0, 0});
  // Twelve bytes, the signature and part of a header, still convert, giving the 46-byte WAV header
  // with no samples.
  EXPECT_EQ(sonex(dir, {"h.sfx"}).exitCode, 0);
  EXPECT_EQ(readFile(dir / "h.sfx.wav").size(), 46u);
}

// A folder already at the output name cannot be replaced; the message carries the system's text
// for EISDIR, and the folder stays empty.
TEST(Sonex, OutputThatCannotBeWrittenIsReportedWithTheReason) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "s.sfx", soundEffect(2));
  fs::create_directory(dir / "s.sfx.wav");
  const auto result = sonex(dir, {"s.sfx"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, kBanner + "s.sfx.wav cannot be written: " + std::strerror(EISDIR) + "\n");
  EXPECT_TRUE(fs::is_empty(dir / "s.sfx.wav"));
}

TEST(Sonex, AnInputTheSystemRefusesIsNamedWithTheReason) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "locked.sfx", soundEffect(1));
  fs::permissions(dir / "locked.sfx", fs::perms::none);
  testsupport::RunOptions options;
  options.cwd = dir.path();
  // Permission checks do not hold back root, so the run switches to another user, and the
  // temporary folder is opened to all so that user can enter it.
  if (::geteuid() == 0) {
    fs::permissions(dir.path(), fs::perms::all);
    options.user = 65534;  // root reads any file; a plain user does not
  }
  const auto result = testsupport::runProgram(testsupport::program("sonex"), {"locked.sfx"}, options);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, kBanner + "locked.sfx cannot be opened: " + std::strerror(EACCES) + "\n");
}

TEST(SonexOutput, NamesInTheWayAndFoldersThatCannotTakeTheFile) {
  // 100 frames × 160 samples × 2 bytes = 32000 bytes of samples.
  const Bytes input = soundEffect(100);  // 32 KB of samples and more
  testsupport::runOutputCases({"sonex", {"s.sfx"}, "s.sfx.wav",
                               [&](const fs::path& work) { testsupport::writeFile(work / "s.sfx", input); }, 0, {1}});
}

TEST(Sonex, PathsLongerThanTheOldNameBuffer) {
  testsupport::TempDir dir;
  fs::path folder;
  // Five folders of 60 characters each, so with separators and "deep.sfx" the input path is 5 × 61
  // + 8 = 313 characters.
  for (int i = 0; i < 5; ++i) folder /= std::string(60, char('a' + i));
  fs::create_directories(dir / folder.string());
  const std::string input = (folder / "deep.sfx").string();  // over 300 characters
  testsupport::writeFile(dir / input, soundEffect(2));
  auto result = sonex(dir, {input});
  EXPECT_EQ(result.exitCode, 0);
  // Two frames: 46 header bytes + 2 × 160 × 2 = 640 sample bytes.
  EXPECT_EQ(readFile(dir / (input + ".wav")).size(), 46u + 640);

  // The input name is 251 + 4 = 255 characters and can be created; appending ".wav" makes the
  // output name too long, so writing it fails with ENAMETOOLONG.
  const std::string name = std::string(251, 'n') + ".sfx";  // the output name is one character too long
  testsupport::writeFile(dir / name, soundEffect(1));
  result = sonex(dir, {name});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, kBanner + name + ".wav cannot be written: " + std::strerror(ENAMETOOLONG) + "\n");
}

}  // namespace
}  // namespace zen::sonex
