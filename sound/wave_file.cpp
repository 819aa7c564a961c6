#include "sound/wave_file.h"

#include <algorithm>
#include <cmath>

#include "core/little_endian.h"
#include "sound/riff_reader.h"

namespace zen::sound {

namespace {

constexpr std::size_t kFormatBufferSize = 50;  // the format chunk is read into this many bytes at most
constexpr std::size_t kWaveFormatSize = 18;
constexpr std::uint64_t kDefaultBufferSize = 17640;

WaveLayoutResult failed(int error) { return {error, {}}; }

}  // namespace

WaveLayoutResult readWaveLayout(RiffReader& file, float bufferLength) {
  using namespace wav_player_error;
  const auto wave = file.descendRiff("WAVE");
  if (!wave) return failed(kNotWave);
  const auto fmt = file.descend(*wave, "fmt ");
  if (!fmt) return failed(kNoFormat);

  // Only the first 18 bytes count; a longer chunk is skipped by ascending past it.
  std::uint8_t raw[kFormatBufferSize] = {};
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(fmt->size, kFormatBufferSize));
  if (file.read(raw, want) != want) return failed(kBadFormatRead);
  file.ascend(*fmt);
  WaveLayout layout;
  core::WaveFormat& format = layout.format;
  format.formatTag = core::readU16le(raw);
  format.channels = core::readU16le(raw + 2);
  format.samplesPerSec = core::readU32le(raw + 4);
  format.avgBytesPerSec = core::readU32le(raw + 8);
  format.blockAlign = core::readU16le(raw + 12);
  format.bitsPerSample = core::readU16le(raw + 14);
  format.extraSize = core::readU16le(raw + 16);
  static_assert(kWaveFormatSize == 18);

  const auto data = file.descend(*wave, "data");
  if (!data) return failed(kNoFile);

  // A data chunk claiming more than the file holds plays what is there.
  layout.dataStart = data->dataStart;
  layout.dataLength = static_cast<std::int32_t>(std::min<std::uint64_t>(data->end - data->dataStart, INT32_MAX));

  // Buffer size: buffer length × samples per second, to the nearest integer
  // (halves to even); × (bits per sample ÷ 2) above 8 bits — × 8 for 16-bit
  // samples, as the player always did; × channels; 17640 when that gives 0;
  // up to a whole number of blocks. A block alignment of 0 counts as 1.
  std::uint64_t n = static_cast<std::uint64_t>(
      std::nearbyint(static_cast<double>(bufferLength) * static_cast<double>(format.samplesPerSec)));
  // (Each product stays far below 2^64 while its factor is under the limit.)
  if (format.bitsPerSample > 8) n *= format.bitsPerSample / 2u;
  if (n > kMaxWaveBufferSize) return failed(kNoMemory);
  if (format.channels > 0) n *= format.channels;
  if (n == 0) n = kDefaultBufferSize;
  const std::uint64_t align = format.blockAlign ? format.blockAlign : 1;
  n = (n + align - 1) / align * align;
  if (n > kMaxWaveBufferSize) return failed(kNoMemory);
  layout.bufferSize = static_cast<std::uint32_t>(n);
  return {kNone, layout};
}

}  // namespace zen::sound
