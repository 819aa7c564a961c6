#pragma once
// Writing sound effect files (layout in sound_effect.h): PCM samples are
// encoded into GSM 06.10 frames.

#include <cstdint>
#include <span>
#include <vector>

namespace zen::sound {

// The bytes of a sound effect holding `samples`, padded with silence to a
// whole number of 160-sample frames, with `sampleRate` and `channelMode` in
// its header (1 = mono) and the unused header bytes 0.
std::vector<std::uint8_t> writeSoundEffect(std::span<const std::int16_t> samples, std::uint32_t sampleRate = 22050,
                                           std::int16_t channelMode = 1);

}  // namespace zen::sound
