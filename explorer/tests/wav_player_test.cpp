// cWavPlayer on a recording wave device: buffer sizes, every error, the
// circulation of the five buffers to exactly one Complete, stopping, seeking,
// and the files it must survive.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <fstream>
#include <iterator>

#include "explorer/wav_player.h"
#include "testsupport/fixtures.h"
#include "testsupport/recording_wave_out.h"
#include "testsupport/temp_dir.h"

namespace zen::explorer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low 16 bits of `v` little-endian, low byte first; higher bits are dropped by the
// casts, so 8000 (0x1F40) gives 0x40 then 0x1F.
void put16(Bytes& b, unsigned v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
// Low half then high half, so the whole value is little-endian: 8000 becomes 40 1F 00 00.
void put32(Bytes& b, std::uint32_t v) { put16(b, v & 0xFFFF); put16(b, v >> 16); }
// Copies exactly four characters and no terminator, so `id` must hold at least four.
void putId(Bytes& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(id[i]));
}

// A WAV file: a format chunk of `fmtSize` bytes (at least 16) and a data
// chunk whose header claims `claimed` bytes but holds `data`.
struct WavShape {
  // Defaults to 16-bit mono at 8000 Hz; makeWav writes each field as given without checking it
  // against the others, so shapes with zero channels or alignment 0 can be built.
  unsigned channels = 1, rate = 8000, bits = 16, blockAlign = 2;
  std::uint32_t fmtSize = 16;
  Bytes data = Bytes(100, 0x11);
  std::int64_t claimed = -1;  // -1: the data's own size
};
// Lays out the RIFF header, a format chunk, then a data chunk. The RIFF size is written as 0 first
// and patched at the end, once the file's length is known.
Bytes makeWav(const WavShape& s) {
  Bytes b;
  putId(b, "RIFF");
  put32(b, 0);
  putId(b, "WAVE");
  putId(b, "fmt ");
  put32(b, s.fmtSize);
  put16(b, 1);
  put16(b, s.channels);
  put32(b, s.rate);
  // Byte rate is rate × blockAlign, e.g. 8000 × 2 = 16000 for the defaults.
  put32(b, s.rate * s.blockAlign);
  put16(b, s.blockAlign);
  put16(b, s.bits);
  // A format chunk longer than 16 bytes is filled with 0xEE, so a reader has to skip it by its
  // declared size rather than assume 16.
  for (std::uint32_t i = 16; i < s.fmtSize; ++i) b.push_back(0xEE);
  // RIFF chunks are word aligned: an odd format size such as 51 gets one pad byte that its size
  // field does not count.
  if (s.fmtSize & 1) b.push_back(0);
  putId(b, "data");
  // `claimed` may exceed the bytes actually written, which makes the header overstate the data.
  put32(b, s.claimed < 0 ? std::uint32_t(s.data.size()) : std::uint32_t(s.claimed));
  b.insert(b.end(), s.data.begin(), s.data.end());
  // Counts everything after the 8-byte "RIFF" and size field: with the defaults 12 + 24 + 8 + 100
  // = 144 bytes, so 136.
  const std::uint32_t riff = std::uint32_t(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = std::uint8_t(riff >> (8 * i));
  return b;
}

// Reads the whole file; a file that cannot be opened yields an empty vector.
Bytes readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The contents of a file's "data" chunk (the fixtures have it right after a
// 16-byte format), without the pad byte of an odd size.
Bytes dataChunk(const Bytes& file) {
  // Reads the size field at bytes 40–43 of the canonical 44-byte header. The top byte is widened
  // before the shift so a value of 0x80 or more does not overflow int. The data starts at byte 44,
  // and since only `size` bytes are taken, a pad byte is left out.
  const std::size_t size = file[40] | file[41] << 8 | file[42] << 16 | std::size_t(file[43]) << 24;
  return Bytes(file.begin() + 44, file.begin() + 44 + std::ptrdiff_t(size));
}

class WavPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counts each Complete and records how many bytes the device had played at that moment, so
    // tests can check it came only after the last buffer.
    QObject::connect(&player, &cWavPlayer::Complete, [this] {
      ++completes;
      playedAtComplete = device.playedBytes;
    });
    // Attach is required before Play; an unattached player throws 29671.
    player.Attach(&window);
  }
  // Writes into the temp folder and overwrites any earlier file of that name; cases that keep
  // several files open give each its own name.
  std::string write(const Bytes& bytes, const std::string& name = "t.wav") {
    const auto p = dir.path() / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p.string();
  }
  std::string fixture(const std::string& name) { return testsupport::fixture("wav/" + name).string(); }
  // Lets messages run and the device play until it has been closed.
  void playToEnd() {
    // At most 100000 rounds, so a player that never closes the device ends the loop instead of
    // hanging. Each round runs the posted messages, checks that no more than five buffers are
    // queued, then plays one.
    for (int i = 0; i < 100000 && device.isOpen(); ++i) {
      QCoreApplication::processEvents();
      EXPECT_LE(device.queued(), 5u);
      device.playNext();
    }
    // One more pass delivers the messages posted after the last buffer came back.
    QCoreApplication::processEvents();
  }
  // The error a call throws (number, description), or number 0.
  template <class F>
  std::pair<int, std::string> failure(F&& call) {
    // Only WavPlayerError is caught; any other exception escapes and fails the test. Every error
    // must also name a source ending in ".cWavePlayer".
    try {
      call();
    } catch (const WavPlayerError& e) {
      EXPECT_TRUE(e.source().ends_with(".cWavePlayer")) << e.source();
      return {e.number(), e.description()};
    }
    return {0, ""};
  }

  testsupport::TempDir dir;
  testsupport::RecordingWaveOut device;
  QWidget window;
  // Declared after device and window, so it is constructed after them and destroyed before them.
  cWavPlayer player{nullptr, &device};
  int completes = 0;
  std::uint64_t playedAtComplete = 0;  // bytes the device had played when Complete came
};

TEST_F(WavPlayer, BufferSizeFollowsTheRuleForEachFormat) {
  // Expected sizes follow the case comments: short16-8000 at 0.1 s is 800 samples × 8 = 6400.
  struct Case {
    std::string file;
    float seconds;
    std::uint32_t size;
  } cases[] = {
      {fixture("stereo16-44100.wav"), 0.1f, 70560},  // 4410 × 8 × 2: 16-bit samples count 8 bytes
      {fixture("mono8-22050.wav"), 0.1f, 2205},
      {fixture("short16-8000.wav"), 0.1f, 6400},
      {write(makeWav({.channels = 1, .rate = 8001, .bits = 8, .blockAlign = 1}), "a.wav"), 0.5f, 4000},  // 4000.5: halves to even
      {write(makeWav({.channels = 1, .rate = 8003, .bits = 8, .blockAlign = 1}), "b.wav"), 0.5f, 4002},  // 4001.5
      {write(makeWav({.channels = 3, .rate = 1000, .bits = 8, .blockAlign = 7}), "c.wav"), 0.1f, 301},    // 300 up to a block of 7
      {write(makeWav({.channels = 0, .rate = 0, .bits = 8, .blockAlign = 1}), "d.wav"), 0.1f, 17640},     // 0 gives the default
      {write(makeWav({.channels = 2, .rate = 1000, .bits = 8, .blockAlign = 0}), "e.wav"), 0.1f, 200},    // alignment 0 counts as 1
  };
  // Each case sets the length before opening the file, and BufferSize is read after OpenFile.
  for (const Case& c : cases) {
    player.setBufferLength(c.seconds);
    ASSERT_TRUE(player.OpenFile(c.file)) << c.file;
    EXPECT_EQ(player.BufferSize(), c.size) << c.file;
  }
}

TEST_F(WavPlayer, EveryErrorHasItsNumberAndText) {
  Bytes noFmt;
  // A RIFF/WAVE header followed only by an empty LIST chunk, so the file has no "fmt " chunk at
  // all.
  putId(noFmt, "RIFF"); put32(noFmt, 12); putId(noFmt, "WAVE"); putId(noFmt, "LIST"); put32(noFmt, 0);
  Bytes cutFmt = makeWav({.fmtSize = 40});
  // 12 bytes of RIFF header, 8 of chunk header, then only 20 of the 40 format bytes declared.
  cutFmt.resize(12 + 8 + 20);  // the file ends inside the format chunk
  const std::string noFmtPath = write(noFmt, "nofmt.wav"), cutFmtPath = write(cutFmt, "cut.wav");
  // 400 million samples a second on 8 channels of 32 bits asks for buffers too large for the
  // player, giving 29677.
  const std::string huge = write(makeWav({.channels = 8, .rate = 400000000, .bits = 32, .blockAlign = 32}), "huge.wav");
  // A second player that is never attached, for the Play-before-Attach case.
  cWavPlayer detached{nullptr, &device};

  struct Case {
    const char* what;
    std::function<void()> call;
    int number;
    std::string text;
  } cases[] = {
      {"Play before Attach", [&] { detached.Play(); }, 29671, "Class not ready; call attach method first."},
      {"missing file", [&] { player.OpenFile((dir.path() / "none.wav").string()); }, 29672, "Unable to open file."},
      {"not RIFF", [&] { player.OpenFile(fixture("notriff.wav")); }, 29673, "Not a Wave file."},
      {"no format chunk", [&] { player.OpenFile(noFmtPath); }, 29674, "Unable to retrieve format chunk"},
      {"format cut short", [&] { player.OpenFile(cutFmtPath); }, 29675, "Error reading format"},
      {"no data chunk", [&] { player.OpenFile(fixture("nodata.wav")); }, 29676, "No Wave File Open"},
      {"format without a file", [&] { player.Channels(); }, 29676, "No Wave File Open"},
      {"seek without a file", [&] { player.FileSeek(0); }, 29676, "No Wave File Open"},
      {"buffers too big", [&] { player.OpenFile(huge); }, 29677, "Insufficient memory"},
      {"buffer time 10", [&] { player.setBufferLength(10.0f); }, 29680,
       "Buffer time out of range, choose a number of second between 0.001 and 10"},
      {"buffer time 0.001", [&] { player.setBufferLength(0.001f); }, 29680,
       "Buffer time out of range, choose a number of second between 0.001 and 10"},
  };
  // Whatever fails, the player must be left not playing.
  for (const Case& c : cases) {
    const auto [number, text] = failure(c.call);
    EXPECT_EQ(number, c.number) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
    EXPECT_FALSE(player.Playing()) << c.what;
  }
  EXPECT_FLOAT_EQ(player.BufferLength(), 0.1f);  // the refused values changed nothing
  // An empty path returns false instead of throwing.
  EXPECT_FALSE(player.OpenFile(""));

  ASSERT_TRUE(player.OpenFile(fixture("stereo16-44100.wav")));
  // Valid seek positions run from 0 to Length() − 1, so Length() itself is refused.
  EXPECT_EQ(failure([&] { player.FileSeek(player.Length()); }), std::pair(29678, std::string("Position out of range")));
  EXPECT_EQ(failure([&] { player.FileSeek(-1); }).first, 29678);
  // A file is open but nothing plays, so there is nothing to pause.
  EXPECT_EQ(failure([&] { player.Pause(true); }), std::pair(29679, std::string("No wave file playing")));

  device.failOpenWith = core::wave_error::kNoDevice;
  EXPECT_EQ(failure([&] { player.Play(); }),
            std::pair(29686, std::string("No wave output device is available. Start a sound server and try again.")));
  EXPECT_FALSE(player.Playing());
  device.failOpenWith = core::wave_error::kNone;
  EXPECT_TRUE(player.Play());  // the file stayed open: playing works once the device does
  playToEnd();
  EXPECT_EQ(completes, 1);
}

TEST_F(WavPlayer, PlaysEveryByteThroughCirculatingBuffersAndCompletesOnce) {
  for (const char* name : {"stereo16-44100.wav", "mono8-22050.wav", "short16-8000.wav"}) {
    SCOPED_TRACE(name);
    device.written.clear();
    completes = 0;
    const Bytes file = readFile(fixture(name));
    ASSERT_TRUE(player.OpenFile(fixture(name)));
    // Length reports the size of the data chunk, not of the file.
    EXPECT_EQ(player.Length(), std::int32_t(dataChunk(file).size()));
    EXPECT_TRUE(player.Play());
    EXPECT_TRUE(player.Play());  // already playing
    EXPECT_TRUE(device.written.empty());  // the buffers are filled by the posted messages
    playToEnd();
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(playedAtComplete, dataChunk(file).size()) << "Complete comes once the last buffer has played";
    EXPECT_EQ(device.allBytes(), dataChunk(file));
    for (std::size_t i = 0; i < device.written.size(); ++i) {
      // The five buffers are used in turn, so write i uses buffer i % 5 + 1: writes 0 to 4 use 1
      // to 5, and write 5 reuses 1.
      EXPECT_EQ(device.written[i].number, int(i % 5) + 1);
      EXPECT_LE(device.written[i].bytes.size(), player.BufferSize());
    }
    EXPECT_FALSE(player.Playing());
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(completes, 1);  // no late message raises it again
  }
  // The loop opened short16-8000.wav last, so the format getters report that file.
  EXPECT_EQ(player.WaveFormatTag(), 1);
  EXPECT_EQ(player.SamplesPerSecond(), 8000);
  EXPECT_EQ(player.Channels(), 1);
  EXPECT_EQ(player.BitsPerSample(), 16);
}

TEST_F(WavPlayer, StopWhilePlayingResetsTheDeviceAndCompletesOnce) {
  Bytes data(100000);  // 8-bit mono 8000 Hz: 125 buffers of 800 bytes
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 13);
  ASSERT_TRUE(player.OpenFile(write(makeWav({.channels = 1, .rate = 8000, .bits = 8, .blockAlign = 1, .data = data}))));
  // The default 0.1 s × 8000 Hz × 1 byte per sample gives 800.
  ASSERT_EQ(player.BufferSize(), 800u);
  player.Play();
  QCoreApplication::processEvents();
  ASSERT_EQ(device.queued(), 5u);
  device.playNext();  // one buffer played
  EXPECT_TRUE(player.Playing());
  // Position counts the bytes played, here the one 800-byte buffer.
  EXPECT_EQ(player.Position(), 800);
  player.StopPlay();
  // Reset is the last device call and drops the four buffers still queued.
  EXPECT_EQ(device.calls.back(), "reset");
  EXPECT_EQ(device.queued(), 0u);
  const std::size_t writes = device.written.size();
  // Lets the returned buffers and their messages drain, so the single Complete can arrive.
  playToEnd();
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(device.isOpen());
  EXPECT_EQ(device.written.size(), writes);  // nothing more was written

  // Playing again starts where the stop left it: after the played buffer.
  device.written.clear();
  player.Play();
  playToEnd();
  EXPECT_EQ(device.allBytes(), Bytes(data.begin() + 800, data.end()));
  EXPECT_EQ(completes, 2);
}

TEST_F(WavPlayer, OpeningAnotherFileWhileOnePlaysCompletesTheFirstOnce) {
  Bytes first(100000, 0x11), second(3000, 0x22);  // 8-bit mono 8000 Hz: 800-byte buffers
  ASSERT_TRUE(player.OpenFile(write(makeWav({.channels = 1, .rate = 8000, .bits = 8, .blockAlign = 1, .data = first}), "a.wav")));
  player.Play();
  QCoreApplication::processEvents();
  // One buffer played, so the first playback is still running when the second file opens.
  device.playNext();
  ASSERT_TRUE(device.isOpen());
  ASSERT_TRUE(player.OpenFile(write(makeWav({.channels = 1, .rate = 8000, .bits = 8, .blockAlign = 1, .data = second}), "b.wav")));
  EXPECT_EQ(completes, 1) << "the first playback ended when the second file was opened";
  EXPECT_FALSE(device.isOpen());
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(completes, 1) << "its buffers, returning late, raise nothing more";

  device.written.clear();
  player.Play();
  playToEnd();
  EXPECT_EQ(completes, 2);
  EXPECT_EQ(device.allBytes(), second);
}

TEST_F(WavPlayer, FileSeekRoundsUpToTheBlockAndPlaysFromThere) {
  const Bytes data = dataChunk(readFile(fixture("stereo16-44100.wav")));
  ASSERT_TRUE(player.OpenFile(fixture("stereo16-44100.wav")));
  EXPECT_TRUE(player.FileSeek(5));  // block alignment 4: offset 8
  player.Play();
  playToEnd();
  EXPECT_EQ(device.allBytes(), Bytes(data.begin() + 8, data.end()));

  ASSERT_TRUE(player.OpenFile(fixture("stereo16-44100.wav")));
  // The seek is accepted and rounded up to Length(), so nothing is left to play.
  EXPECT_TRUE(player.FileSeek(player.Length() - 1));  // rounds up to the end: nothing left to play
  device.written.clear();
  player.Play();
  playToEnd();
  EXPECT_TRUE(device.written.empty());
  // The count includes the first playback; an empty playback still completes once.
  EXPECT_EQ(completes, 2);
}

TEST_F(WavPlayer, SurvivesLongFormatsAlignmentZeroAndShortData) {
  Bytes data(1000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 7);
  struct Case {
    const char* what;
    WavShape shape;
    std::size_t cut;  // bytes taken off the file's end
    std::size_t plays;
  } cases[] = {
      {"format chunk of 120 bytes", {.fmtSize = 120, .data = data}, 0, 1000},
      {"odd format chunk of 51 bytes", {.fmtSize = 51, .data = data}, 0, 1000},
      {"block alignment 0", {.channels = 1, .rate = 100, .bits = 8, .blockAlign = 0, .data = data}, 0, 1000},
      {"data claims more than the file holds", {.data = data, .claimed = 0x7FFFFFF0}, 0, 1000},
      {"data claims 4 GiB", {.data = data, .claimed = 0xFFFFFFFF}, 0, 1000},
      {"file cut inside the data", {.data = data}, 300, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = makeWav(c.shape);
    // In the last case, 300 of the 1000 data bytes are cut off, so 700 are playable.
    file.resize(file.size() - c.cut);
    device.written.clear();
    completes = 0;
    ASSERT_TRUE(player.OpenFile(write(file)));
    EXPECT_EQ(player.Channels(), std::int32_t(c.shape.channels));
    // Length is limited to the bytes the file actually holds, even when the header claims up to 4
    // GiB.
    EXPECT_EQ(player.Length(), std::int32_t(c.plays));
    player.Play();
    playToEnd();
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(device.allBytes(), Bytes(data.begin(), data.begin() + std::ptrdiff_t(c.plays)));
  }
}

TEST_F(WavPlayer, AFileCutShortWhileItPlaysEndsWhereItEnds) {
  Bytes data(100000);  // 8-bit mono 8000 Hz: 800-byte buffers
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 13);
  const std::string path = write(makeWav({.channels = 1, .rate = 8000, .bits = 8, .blockAlign = 1, .data = data}));
  ASSERT_TRUE(player.OpenFile(path));
  const std::size_t kept = 50000;  // far past what opening the file read ahead
  // Keeps the 44 header bytes and the first 50000 data bytes; the player finds out only while
  // reading.
  std::filesystem::resize_file(path, 44 + kept);  // the headers, then the first half of the data
  player.Play();
  playToEnd();
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(player.Playing());
  EXPECT_FALSE(device.isOpen());
  EXPECT_EQ(device.allBytes(), Bytes(data.begin(), data.begin() + std::ptrdiff_t(kept)));
}

TEST_F(WavPlayer, DetachWhilePlayingClosesTheDeviceAndStopsTheMessages) {
  ASSERT_TRUE(player.OpenFile(fixture("stereo16-44100.wav")));
  player.Play();
  QCoreApplication::processEvents();
  // Detaching while playing closes the device at once.
  player.Detach();
  EXPECT_FALSE(device.isOpen());
  EXPECT_FALSE(player.Playing());
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(completes, 0);  // nobody listens any more
  // Without a window, Play fails again as not ready.
  EXPECT_EQ(failure([&] { player.Play(); }).first, 29671);
}

}  // namespace
}  // namespace zen::explorer
