#pragma once
// Sound effects to WAV and back.
//
// Export writes the WAV the sound converter writes: 16-bit mono PCM at 22050
// samples per second, the frames decoded in order with one codec state.
// Import reads 8- or 16-bit PCM WAV files, mono or stereo, at any rate
// (stereo is mixed to mono), resamples to 22050 with libsoxr and encodes GSM
// frames.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/conversion.h"

namespace zen::sound {

// Rates taken from a WAV file, and the longest sound imported (one hour).
inline constexpr std::uint32_t kMinWavRate = 1000;
inline constexpr std::uint32_t kMaxWavRate = 384000;
inline constexpr std::uint64_t kMaxImportSamples = std::uint64_t{22050} * 3600;

// Decodes the sound effect held in `file` straight into the WAV at
// `destination` (through the project's output file), frame batch by batch.
bool soundEffectToWav(std::span<const std::uint8_t> file, const std::filesystem::path& destination,
                      std::string& error);

struct WavSound {
  bool ok = false;
  std::string error;
  std::string note;  // a data chunk that claims more bytes than the file holds
  std::uint32_t sampleRate = 0;
  std::vector<std::int16_t> samples;  // mono
};

WavSound readWav(std::span<const std::uint8_t> file);

// `samples` at `fromRate` as samples at `toRate` (a copy when the rates are equal).
std::vector<std::int16_t> resample(std::span<const std::int16_t> samples, std::uint32_t fromRate,
                                   std::uint32_t toRate);

// The sound effect file for a WAV file.
core::Conversion wavToSoundEffect(std::span<const std::uint8_t> wav);

// Whether `wav` holds exactly the sound of the effect `effect` as export
// writes it (the same samples at 22050 per second). Encoding is not exact, so
// importing such a WAV would change the effect's bytes while its sound
// stays: callers keep the effect instead.
bool wavIsSoundOf(std::span<const std::uint8_t> wav, std::span<const std::uint8_t> effect);

}  // namespace zen::sound
