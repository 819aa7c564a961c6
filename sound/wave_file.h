#pragma once
// The layout of a WAV file as the wave player reads it: the wave format from
// the "fmt " chunk, where the "data" chunk's bytes lie, and the size of each
// playing buffer. No Qt: the fuzz target runs it on any bytes.

#include <cstdint>

#include "core/ports/wave_out.h"

namespace zen::sound {

class RiffReader;

// The player's own error codes (its error numbers are 29670 + code).
namespace wav_player_error {
inline constexpr int kNone = 0;
inline constexpr int kNotAttached = 1;
inline constexpr int kCannotOpen = 2;
inline constexpr int kNotWave = 3;
inline constexpr int kNoFormat = 4;
inline constexpr int kBadFormatRead = 5;
inline constexpr int kNoFile = 6;
inline constexpr int kNoMemory = 7;
inline constexpr int kOutOfRange = 8;
inline constexpr int kNotPlaying = 9;
inline constexpr int kBadBufferTime = 10;
}  // namespace wav_player_error

struct WaveLayout {
  core::WaveFormat format;
  std::uint64_t dataStart = 0;   // file offset of the data chunk's contents
  std::int32_t dataLength = 0;   // bytes of it the file really holds
  std::uint32_t bufferSize = 0;  // bytes in each playing buffer
};

// The largest buffer a file may ask for (five are allocated): a bound on what
// a format taken from a file can make the player allocate.
inline constexpr std::uint64_t kMaxWaveBufferSize = 32u << 20;

// Reads the layout of the WAV file `file` for buffers of `bufferLength`
// seconds; `error` is one of the player's codes, kNone on success. The file
// is left at the start of the data chunk's contents.
struct WaveLayoutResult {
  int error = wav_player_error::kNone;
  WaveLayout layout;
};
WaveLayoutResult readWaveLayout(RiffReader& file, float bufferLength);

}  // namespace zen::sound
