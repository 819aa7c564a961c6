/*
 * Reads the sound effect header and decodes its GSM frames into 16-bit samples. Header words are
 * built byte by byte through byteAt, so a short file reads its missing fields as 0 instead of
 * failing. frameCount gives the whole frames after the header, and decodeSoundEffect runs exactly
 * that many through one FrameDecoder, so codec state carries from each frame into the next.
 */
#include "sound/sound_effect.h"

#include <algorithm>

namespace zen::sound {

namespace {
// An offset at or past the end reads as 0, which is what lets a truncated header still parse.
std::uint8_t byteAt(std::span<const std::uint8_t> data, std::size_t offset) {
  return offset < data.size() ? data[offset] : 0;
}
}  // namespace

SoundEffectHeader readSoundEffectHeader(std::span<const std::uint8_t> file) {
  auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(byteAt(file, at) | (byteAt(file, at + 1) << 8)); };
  // Low half from `at`, high half from `at + 2`: bytes 00 77 01 00 give 0x00017700, which is
  // 96000.
  auto u32 = [&](std::size_t at) { return std::uint32_t{u16(at)} | (std::uint32_t{u16(at + 2)} << 16); };
  SoundEffectHeader header;
  header.signature = u32(sfx_field::kSignature);
  header.channelMode = static_cast<std::int16_t>(u16(sfx_field::kChannelMode));
  header.sampleRate = u32(sfx_field::kSampleRate);
  return header;
}

std::uint64_t frameCount(std::uint64_t fileLength) {
  // The check below the header keeps the unsigned subtraction from wrapping; the division drops a
  // short tail, so 20 + 33 * 3 + 10 = 119 bytes give 3 frames.
  return fileLength < kSoundEffectHeaderSize ? 0 : (fileLength - kSoundEffectHeaderSize) / kGsmFrameSize;
}

void FrameDecoder::decode(std::span<const std::uint8_t, kGsmFrameSize> frame,
                          std::span<std::int16_t, kSamplesPerFrame> samples) {
  // Zeroed first because a rejected frame leaves the buffer untouched.
  std::fill(samples.begin(), samples.end(), std::int16_t{0});
  m_codec.decode(frame, samples);  // a rejected frame leaves the zeros
}

std::vector<std::int16_t> decodeSoundEffect(std::span<const std::uint8_t> file) {
  const std::uint64_t frames = frameCount(file.size());
  std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * kSamplesPerFrame);
  FrameDecoder decoder;
  for (std::size_t k = 0; k < frames; ++k)
    decoder.decode(file.subspan(kSoundEffectHeaderSize + k * kGsmFrameSize).first<kGsmFrameSize>(),
                   std::span<std::int16_t, kSamplesPerFrame>(samples.data() + k * kSamplesPerFrame, kSamplesPerFrame));
  return samples;
}

}  // namespace zen::sound
