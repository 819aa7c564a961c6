/*
 * Builds the fixed 46-byte header of a mono 16-bit 22050 Hz WAV and appends samples in
 * little-endian order. The header depends only on the data size, so a caller writes it first and
 * then appends samples whose byte count must equal that size.
 */
#include "sound/wav_writer.h"

#include <bit>
#include <cstring>

#include "core/little_endian.h"

namespace zen::sound {

namespace {
using core::writeU16le;
using core::writeU32le;

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kChannels = 1;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;
constexpr std::uint32_t kFormatChunkSize = 18;
}  // namespace

std::array<std::uint8_t, kWavHeaderSize> wavHeader(std::uint32_t dataSize) {
  std::array<std::uint8_t, kWavHeaderSize> h{};
  std::uint8_t* p = h.data();
  std::memcpy(p + 0, "RIFF", 4);
  // The RIFF size counts everything after its own 8 bytes: 960 data bytes give 960 + 38 = 998.
  writeU32le(p + 4, dataSize + static_cast<std::uint32_t>(kWavHeaderSize - 8));
  std::memcpy(p + 8, "WAVE", 4);
  std::memcpy(p + 12, "fmt ", 4);
  writeU32le(p + 16, kFormatChunkSize);
  writeU16le(p + 20, kPcm);
  writeU16le(p + 22, kChannels);
  writeU32le(p + 24, kWavSampleRate);
  // Bytes per second: 22050 samples of 2 bytes gives 44100.
  writeU32le(p + 28, kWavSampleRate * kBlockAlign);
  writeU16le(p + 32, kBlockAlign);
  writeU16le(p + 34, kBitsPerSample);
  writeU16le(p + 36, 0);  // no extra format bytes
  std::memcpy(p + 38, "data", 4);
  writeU32le(p + 42, dataSize);
  return h;
}

void appendSamples(std::vector<std::uint8_t>& out, std::span<const std::int16_t> samples) {
  const std::size_t at = out.size();
  out.resize(at + samples.size() * 2);
  std::uint8_t* p = out.data() + at;
  // On a little-endian host the samples already sit in memory in file order, so one copy does;
  // otherwise each is written low byte first.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, samples.data(), samples.size() * 2);  // already in file order
    return;
  }
  for (std::int16_t s : samples) {
    writeU16le(p, static_cast<std::uint16_t>(s));
    p += 2;
  }
}

}  // namespace zen::sound
