// cWavPlayer on the sound server's default output (QAudioSink), run by
// scripts/with-null-sink, which provides a PulseAudio null sink when no
// server runs. The sink's monitor is recorded with parec at the file's own
// rate and compared with the file's samples: the server resamples on the
// way in and out, so the comparison is a correlation at the best offset,
// not byte equality. parec and pacat come with PulseAudio's tools. The
// script's null sink does not rewind, so the monitor holds every sample the
// sink mixed, the first ones of a stream included.

#include <gtest/gtest.h>

#include <QMediaDevices>
#include <QAudioDevice>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <fstream>
#include <iterator>

#include "explorer/wav_player.h"
#include "testsupport/fixtures.h"

namespace zen::explorer {
namespace {

struct Sound {
  int rate = 0, bits = 0;
  std::vector<double> samples;  // the data chunk as 16-bit sample values
};

// The fixtures: a 16-byte format, then the data chunk, mono.
Sound readMono(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  const std::vector<std::uint8_t> f{std::istreambuf_iterator<char>(in), {}};
  Sound s;
  s.rate = f[24] | f[25] << 8 | f[26] << 16;
  s.bits = f[34];
  const std::size_t size = f[40] | f[41] << 8 | f[42] << 16;
  for (std::size_t i = 44; i + (s.bits / 8) <= 44 + size; i += s.bits / 8)
    s.samples.push_back(s.bits == 8 ? (f[i] - 128) * 256.0 : double(std::int16_t(f[i] | f[i + 1] << 8)));
  return s;
}

// The largest normalised correlation of `want` with any stretch of `got`.
double bestCorrelation(const std::vector<double>& got, const std::vector<double>& want) {
  double wantEnergy = 0;
  for (double w : want) wantEnergy += w * w;
  double best = 0;
  for (std::size_t lag = 0; lag + want.size() <= got.size(); ++lag) {
    double dot = 0, energy = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
      dot += got[lag + i] * want[i];
      energy += got[lag + i] * got[lag + i];
    }
    if (energy > 0) best = std::max(best, dot / std::sqrt(energy * wantEnergy));
  }
  return best;
}

class SoundServer : public ::testing::TestWithParam<const char*> {};

TEST_P(SoundServer, PlaysTheFileToTheSinkAndCompletesOnce) {
  ASSERT_FALSE(QMediaDevices::defaultAudioOutput().isNull()) << "no audio output: run under scripts/with-null-sink";
  const auto path = testsupport::fixture(std::string("wav/") + GetParam());
  const Sound sound = readMono(path);

  // A stream of silence keeps the sink rendering, so its monitor carries
  // even a sound of 10 ms whole.
  QProcess silence;
  silence.setStandardInputFile("/dev/zero");
  silence.start("pacat", {"--raw", "--format=s16le", "--rate=8000", "--channels=1"});
  ASSERT_TRUE(silence.waitForStarted(5000));
  QProcess recorder;
  recorder.start("parec", {"--latency-msec=10", "--device=@DEFAULT_MONITOR@", "--raw", "--format=s16le",
                           "--rate=" + QString::number(sound.rate), "--channels=1"});
  ASSERT_TRUE(recorder.waitForStarted(5000));
  // Wait for the monitor to flow. A null sink that has just started, idle,
  // has rendered its largest latency (two seconds) ahead and takes no new
  // samples until the clock catches up; the recording's low latency brings
  // it to small steps after that.
  QByteArray raw;
  for (int i = 0; i < 100 && raw.size() < sound.rate / 10; ++i) {
    recorder.waitForReadyRead(100);
    raw += recorder.readAllStandardOutput();
  }
  ASSERT_GE(raw.size(), sound.rate / 10) << "the sink's monitor delivers nothing";

  QWidget window;
  cWavPlayer player(nullptr);
  int completes = 0;
  qsizetype recordedAtComplete = -1;
  QElapsedTimer clock;
  qint64 completeMs = -1;
  QObject::connect(&player, &cWavPlayer::Complete, [&] {
    if (++completes > 1) return;
    completeMs = clock.elapsed();
    // The device has returned the last buffer, so the server has played it:
    // the monitor holds the sound now, give or take parec's own latency of
    // 10 ms (allowed for generously; the sink's prebuffer alone is longer).
    QElapsedTimer grace;
    grace.start();
    while (grace.elapsed() < 300) {
      recorder.waitForReadyRead(20);
      raw += recorder.readAllStandardOutput();
    }
    recordedAtComplete = raw.size();
  });
  player.Attach(&window);
  ASSERT_TRUE(player.OpenFile(path.string()));
  raw += recorder.readAllStandardOutput();  // the lead-in so far
  clock.start();
  ASSERT_TRUE(player.Play());
  EXPECT_TRUE(player.Playing());
  // (Waited for here, not with QTRY_COMPARE: its failure only returns.)
  for (int i = 0; i < 1000 && completes == 0; ++i) QTest::qWait(10);
  ASSERT_EQ(completes, 1) << "no Complete within 10 s";
  EXPECT_FALSE(player.Playing());
  player.CloseFile();
  EXPECT_EQ(completes, 1);
  // Promptly, too: a generous bound, the sound's length and a second.
  const qint64 soundMs = qint64(sound.samples.size()) * 1000 / sound.rate;
  EXPECT_LT(completeMs, soundMs + 1000) << "Complete came long after the sound's end";

  // The monitor delivers in bursts: wait for a second of it (the silence
  // stream keeps it flowing), which holds the sound and its lead-in.
  const qsizetype wanted = raw.size() + 2 * qsizetype(sound.rate) + 2 * qsizetype(sound.samples.size());
  for (int i = 0; i < 100 && raw.size() < wanted; ++i) {
    recorder.waitForReadyRead(100);
    raw += recorder.readAllStandardOutput();
  }
  QTest::qWait(100);
  EXPECT_EQ(completes, 1);
  recorder.terminate();
  silence.terminate();
  ASSERT_TRUE(recorder.waitForFinished(5000));
  silence.waitForFinished(5000);
  raw += recorder.readAllStandardOutput();
  const auto samples = [&](qsizetype bytes) {
    std::vector<double> got;
    for (qsizetype i = 0; i + 1 < bytes; i += 2)
      got.push_back(std::int16_t(std::uint8_t(raw[i]) | std::uint8_t(raw[i + 1]) << 8));
    return got;
  };
  const std::vector<double> got = samples(raw.size());
  ASSERT_GE(got.size(), sound.samples.size()) << "the monitor recorded less than the file holds";
  EXPECT_GT(bestCorrelation(got, sound.samples), 0.9);
  // The order: the sound had reached the monitor when Complete arrived.
  EXPECT_GT(bestCorrelation(samples(recordedAtComplete), sound.samples), 0.9)
      << "Complete arrived before the server had played the sound";
}

// A server that plays nothing (its sink suspended) never drains the stream:
// the device stops waiting after the sound's play time and a margin, so
// every buffer still returns and Complete still comes.
TEST(SoundServerStalled, CompletesWhenTheSinkPlaysNothing) {
  ASSERT_FALSE(QMediaDevices::defaultAudioOutput().isNull()) << "no audio output: run under scripts/with-null-sink";
  QProcess sinkName;
  sinkName.start("pactl", {"get-default-sink"});
  ASSERT_TRUE(sinkName.waitForFinished(5000));
  ASSERT_EQ(sinkName.readAllStandardOutput().trimmed(), "nullsink") << "run under scripts/with-null-sink";
  const auto suspend = [](bool on) {
    return QProcess::execute("pactl", {"suspend-sink", "nullsink", on ? "1" : "0"}) == 0;
  };
  ASSERT_TRUE(suspend(true));
  QWidget window;
  cWavPlayer player(nullptr);
  int completes = 0;
  QObject::connect(&player, &cWavPlayer::Complete, [&] { ++completes; });
  player.Attach(&window);
  ASSERT_TRUE(player.OpenFile(testsupport::fixture("wav/short16-8000.wav").string()));
  ASSERT_TRUE(player.Play());
  for (int i = 0; i < 1500 && completes == 0; ++i) QTest::qWait(10);
  EXPECT_TRUE(suspend(false));
  ASSERT_EQ(completes, 1) << "no Complete within 15 s from a sink that plays nothing";
  EXPECT_FALSE(player.Playing());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SoundServer, ::testing::Values("short16-8000.wav", "mono8-22050.wav"),
                         [](const auto& info) { return std::string(info.param).substr(0, 5); });

}  // namespace
}  // namespace zen::explorer
