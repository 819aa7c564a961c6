// Wave playback through the sound server, for wav_playback.sh: writes a WAV
// of SECONDS seconds (default 60) of 44,100 Hz 16-bit stereo into FOLDER,
// plays it with cWavPlayer through the real QAudioSink device, and prints
//   - the time from Play to the first buffer the device accepted,
//   - the process's CPU time (all threads) from Play to Complete, as a share
//     of one core over the wall time of the playback,
//   - the wall time against the sound's length (real time keeps up at 1.00),
//     and how much longer than the sound it took from Play to Complete (the
//     server's start and latency, and the wait for it to play the end).
//
// wav_playback_timing FOLDER [SECONDS]

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "core/output_file.h"
#include "explorer/qt_wave_out.h"
#include "explorer/wav_player.h"

namespace {

using namespace zen;

constexpr std::uint32_t kRate = 44100;
constexpr std::uint16_t kChannels = 2;
constexpr std::uint16_t kBits = 16;

// A plain 44-byte-header PCM WAV: a 440 Hz tone left, 660 Hz right.
std::vector<std::uint8_t> makeWav(std::uint32_t seconds) {
  const std::uint32_t frames = kRate * seconds;
  const std::uint32_t dataSize = frames * kChannels * (kBits / 8);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataSize);
  core::putBytes(out, "RIFF");
  core::putU32le(out, 36 + dataSize);
  core::putBytes(out, "WAVEfmt ");
  core::putU32le(out, 16);
  core::putU16le(out, 1);
  core::putU16le(out, kChannels);
  core::putU32le(out, kRate);
  core::putU32le(out, kRate * kChannels * (kBits / 8));
  core::putU16le(out, kChannels * (kBits / 8));
  core::putU16le(out, kBits);
  core::putBytes(out, "data");
  core::putU32le(out, dataSize);
  for (std::uint32_t f = 0; f < frames; ++f) {
    const double t = double(f) / kRate;
    core::putU16le(out, static_cast<std::uint16_t>(std::int16_t(8000 * std::sin(2 * std::numbers::pi * 440 * t))));
    core::putU16le(out, static_cast<std::uint16_t>(std::int16_t(8000 * std::sin(2 * std::numbers::pi * 660 * t))));
  }
  return out;
}

// The real device, noting when it first accepts a buffer.
class TimedWaveOut final : public core::WaveOut {
 public:
  explicit TimedWaveOut(const QElapsedTimer& clock) : m_clock(clock) {}
  qint64 firstWriteNs = -1;  // on `clock`, once the first write returned

  int open(const core::WaveFormat& f, std::function<void(int)> done) override { return m_real.open(f, std::move(done)); }
  int write(int number, const std::uint8_t* data, std::uint32_t size) override {
    const int result = m_real.write(number, data, size);  // hands the first bytes to the sink at once
    if (result == core::wave_error::kNone && firstWriteNs < 0) firstWriteNs = m_clock.nsecsElapsed();
    return result;
  }
  int reset() override { return m_real.reset(); }
  int pause() override { return m_real.pause(); }
  int restart() override { return m_real.restart(); }
  int close() override { return m_real.close(); }
  std::optional<std::uint32_t> position() const override { return m_real.position(); }

 private:
  const QElapsedTimer& m_clock;
  explorer::QtWaveOut m_real;
};

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: wav_playback_timing FOLDER [SECONDS]\n");
    return 2;
  }
  const std::uint32_t seconds = argc > 2 ? static_cast<std::uint32_t>(std::clamp(std::atoi(argv[2]), 1, 600)) : 60;
  const std::filesystem::path wav = std::filesystem::path(argv[1]) / "playback.wav";
  std::string error;
  if (!core::writeWholeFile(wav, makeWav(seconds), &error)) {
    std::fprintf(stderr, "cannot write %s: %s\n", wav.c_str(), error.c_str());
    return 1;
  }

  QElapsedTimer clock;
  TimedWaveOut device(clock);
  QWidget window;  // the player's messages run on this window's thread
  explorer::cWavPlayer player(nullptr, &device);
  player.Attach(&window);
  bool complete = false;
  QObject::connect(&player, &explorer::cWavPlayer::Complete, [&] {
    complete = true;
    QApplication::quit();
  });

  double cpuStart = 0;
  try {
    player.OpenFile(wav.string());
    cpuStart = cpuSeconds();
    clock.start();
    player.Play();
  } catch (const explorer::WavPlayerError& e) {
    std::fprintf(stderr, "cannot play: %d %s\n", e.number(), e.what());
    return 1;
  }
  QApplication::exec();
  const double wall = clock.nsecsElapsed() / 1e9;
  const double cpu = cpuSeconds() - cpuStart;
  player.Detach();
  std::filesystem::remove(wav);
  if (!complete || device.firstWriteNs < 0) {
    std::fprintf(stderr, "the playback did not complete\n");
    return 1;
  }

  std::printf("first buffer at the device: %.2f ms after Play (target <= 50 ms)\n", device.firstWriteNs / 1e6);
  std::printf("CPU while playing %u s of 44,100 Hz 16-bit stereo: %.3f s in %.2f s, %.2f %% of one core (target <= 2 %%)\n",
              seconds, cpu, wall, 100 * cpu / wall);
  std::printf("wall time / sound length: %.3f (real time: 1.00)\n", wall / seconds);
  std::printf("Play to Complete beyond the sound's length: %.0f ms\n", (wall - seconds) * 1000);
  return 0;
}
