#pragma once
// The WAV files the sound converter writes: one channel of 16-bit PCM at
// 22050 samples per second behind a 46-byte header whose format chunk is 18
// bytes long (the PCM record and a zero extra-size field).
//
//   0   "RIFF", u32 file length - 8 (data size + 38), "WAVE"
//   12  "fmt ", u32 18, u16 1 (PCM), u16 1 channel, u32 22050, u32 44100
//       bytes per second, u16 2 bytes per sample frame, u16 16 bits, u16 0
//   38  "data", u32 data size
//   46  the samples, signed 16-bit little-endian

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zen::sound {

inline constexpr std::size_t kWavHeaderSize = 46;
inline constexpr std::uint32_t kWavSampleRate = 22050;
// The largest data size whose RIFF size (data size + 38) still fits 32 bits.
inline constexpr std::uint64_t kMaxWavDataSize = 0xFFFFFFFFu - (kWavHeaderSize - 8);

// The header for `dataSize` bytes of samples (at most kMaxWavDataSize).
std::array<std::uint8_t, kWavHeaderSize> wavHeader(std::uint32_t dataSize);

// Appends `samples` to `out` as signed 16-bit little-endian numbers.
void appendSamples(std::vector<std::uint8_t>& out, std::span<const std::int16_t> samples);

}  // namespace zen::sound
