#pragma once
// A sound effect as the WAV file sonex writes for it: the 46-byte header of
// wav_writer.h, then 160 samples for every whole frame of the file. Frames
// the stream no longer holds when read decode as silence, so the size the
// header gives is always what follows it.

#include <cstdint>
#include <functional>
#include <istream>
#include <span>

namespace zen::sound {

// The size of the samples of a sound effect file of `fileLength` bytes.
std::uint64_t soundEffectWavDataSize(std::uint64_t fileLength);

// Writes the WAV file of the sound effect open in `in` (a file of
// `fileLength` bytes whose signature the caller has checked) to `sink`, in
// blocks; false when the sink refuses one. The sound must fit a WAV file:
// soundEffectWavDataSize(fileLength) <= kMaxWavDataSize.
bool writeSoundEffectWav(std::istream& in, std::uint64_t fileLength,
                         const std::function<bool(std::span<const std::uint8_t>)>& sink);

}  // namespace zen::sound
