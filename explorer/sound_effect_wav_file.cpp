/*
 * Turns a sound effect into a playable WAV held in an in-memory file. The WAV's size follows from
 * the input length, so an effect whose WAV would pass kMaxSoundEffectWav is refused before any
 * conversion. Otherwise the effect is streamed through writeSoundEffectWav into the memory file.
 * Each failure returns an empty SharedFd with the reason in problem.
 */
#include "explorer/sound_effect_wav_file.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>

#include "core/file_kind.h"
#include "core/output_file.h"
#include "core/regular_file.h"
#include "sound/sound_effect.h"
#include "sound/sound_effect_wav.h"
#include "sound/wav_writer.h"

namespace zen::explorer {

// Only a regular file is read: a FIFO or a device never blocks the window.
bool isSoundEffectFile(const std::string& path) {
  const int fd = core::openRegularFile(path);
  if (fd < 0) return false;
  const SharedFd file(fd);
  std::array<std::uint8_t, core::kSoundEffectHeaderSize> head{};
  const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
  // A file shorter than the header is judged on the bytes it has, and an empty file is never a
  // sound effect.
  return got > 0 && core::isSoundEffectHead(std::span(head).first(static_cast<std::size_t>(got)));
}

SharedFd soundEffectWavFile(const std::string& path, std::string& problem) {
  std::uint64_t length = 0;
  const int fd = core::openRegularFile(path, &length);
  if (fd < 0) {
    problem = "The sound effect cannot be read: " + core::systemErrorText(errno);
    return {};
  }
  SharedFd input(fd);
  if (sound::kWavHeaderSize + sound::soundEffectWavDataSize(length) > kMaxSoundEffectWav) {
    problem = "The sound effect is too long to play here; sonex converts it";
    return {};
  }
  std::ifstream in(input.procPath(), std::ios::binary);
  SharedFd wav = newMemoryFile("sound effect");
  if (!in || wav.get() < 0) {
    problem = "The sound effect cannot be read: " + core::systemErrorText(errno);
    return {};
  }
  if (!sound::writeSoundEffectWav(in, length, [&](auto block) { return writeAll(wav.get(), block); })) {
    problem = "No memory for the sound: " + core::systemErrorText(errno);
    return {};
  }
  return wav;
}

}  // namespace zen::explorer
