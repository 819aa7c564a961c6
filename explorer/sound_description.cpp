/*
 * Builds a status-bar line for a sound file. The first header-sized bytes choose the kind: a sound
 * effect is described from its header, with a length taken from the WAV data it would become, and
 * a WAV file is described from the layout the player reads. A file that is not a regular file, has
 * fewer than four bytes or fails the RIFF reading gives an empty string.
 */
#include "explorer/sound_description.h"

#include <unistd.h>

#include <array>
#include <cstdio>

#include "core/file_kind.h"
#include "core/regular_file.h"
#include "explorer/memory_file.h"
#include "sound/riff_reader.h"
#include "sound/sound_effect.h"
#include "sound/sound_effect_wav.h"
#include "sound/wav_writer.h"
#include "sound/wave_file.h"

namespace zen::explorer {
namespace {

std::string seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", s);
  return text;
}

std::string channelsText(unsigned channels) {
  return channels == 1 ? "mono" : channels == 2 ? "stereo" : std::to_string(channels) + " channels";
}

}  // namespace

std::string soundDescription(const std::string& path) {
  std::uint64_t length = 0;
  const int fd = core::openRegularFile(path, &length);
  if (fd < 0) return {};
  const SharedFd file(fd);
  std::array<std::uint8_t, sound::kSoundEffectHeaderSize> head{};
  const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
  if (got < 4) return {};
  const auto known = std::span(head).first(static_cast<std::size_t>(got));
  if (core::isSoundEffectHead(known)) {
    const sound::SoundEffectHeader effect = sound::readSoundEffectHeader(known);
    // Two bytes of WAV data per sample: the data size halved is the sample count, and divided by
    // kWavSampleRate it gives seconds.
    const double samples = static_cast<double>(sound::soundEffectWavDataSize(length) / 2);
    return "GSM 06.10 sound effect (" + std::to_string(effect.sampleRate) + " Hz, " +
           (effect.isMono() ? "mono" : "stereo") + "), " + seconds(samples / sound::kWavSampleRate);
  }
  // The player's own reading of the file, on the descriptor already open.
  const auto riff = sound::RiffReader::open(file.procPath());
  if (!riff) return {};
  const sound::WaveLayoutResult read = sound::readWaveLayout(*riff, 0.1f);
  if (read.error != sound::wav_player_error::kNone) return {};
  const core::WaveFormat& f = read.layout.format;
  std::string text = f.formatTag == 1 ? "PCM" : "format " + std::to_string(f.formatTag);
  text += ", " + std::to_string(f.samplesPerSec) + " Hz, " + std::to_string(f.bitsPerSample) + " bits, " +
          channelsText(f.channels);
  // The length is data bytes over average bytes per second, so 110250 bytes at 44100 bytes/s gives
  // "2.50 s". A zero rate leaves the length out rather than dividing by zero.
  if (f.avgBytesPerSec) text += ", " + seconds(static_cast<double>(read.layout.dataLength) / f.avgBytesPerSec);
  return text;
}

}  // namespace zen::explorer
