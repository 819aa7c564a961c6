#pragma once
// A short tune for the demo's sound effect and WAV file: a rising and falling
// arpeggio of plucked notes, 16-bit mono.

#include <cstdint>
#include <vector>

namespace zen::mkdemo {

std::vector<std::int16_t> tune(std::uint32_t sampleRate);

}  // namespace zen::mkdemo
