#include "sound/wav_writer.h"

#include <bit>
#include <cstring>

namespace zen::sound {

namespace {
void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  put16(p, static_cast<std::uint16_t>(v));
  put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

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
  put32(p + 4, dataSize + static_cast<std::uint32_t>(kWavHeaderSize - 8));
  std::memcpy(p + 8, "WAVE", 4);
  std::memcpy(p + 12, "fmt ", 4);
  put32(p + 16, kFormatChunkSize);
  put16(p + 20, kPcm);
  put16(p + 22, kChannels);
  put32(p + 24, kWavSampleRate);
  put32(p + 28, kWavSampleRate * kBlockAlign);
  put16(p + 32, kBlockAlign);
  put16(p + 34, kBitsPerSample);
  put16(p + 36, 0);  // no extra format bytes
  std::memcpy(p + 38, "data", 4);
  put32(p + 42, dataSize);
  return h;
}

void appendSamples(std::vector<std::uint8_t>& out, std::span<const std::int16_t> samples) {
  const std::size_t at = out.size();
  out.resize(at + samples.size() * 2);
  std::uint8_t* p = out.data() + at;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, samples.data(), samples.size() * 2);  // already in file order
    return;
  }
  for (std::int16_t s : samples) {
    put16(p, static_cast<std::uint16_t>(s));
    p += 2;
  }
}

}  // namespace zen::sound
