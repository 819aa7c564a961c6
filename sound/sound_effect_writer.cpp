/*
 * Builds a sound effect file in memory: the 20-byte header is written field by field, then the
 * samples are encoded 160 at a time through one GsmEncoder, so encoder state runs across the
 * frames in order.
 */
#include "sound/sound_effect_writer.h"

#include <algorithm>
#include <array>

#include "core/little_endian.h"
#include "sound/gsm_codec.h"
#include "sound/sound_effect.h"

namespace zen::sound {

std::vector<std::uint8_t> writeSoundEffect(std::span<const std::int16_t> samples, std::uint32_t sampleRate,
                                           std::int16_t channelMode) {
  // Rounds up: 481 samples give 4 frames, the last holding 1 sample and 159 zeros.
  const std::size_t frames = (samples.size() + kSamplesPerFrame - 1) / kSamplesPerFrame;
  std::vector<std::uint8_t> out;
  out.reserve(kSoundEffectHeaderSize + frames * kGsmFrameSize);
  core::putU32le(out, kSoundEffectSignature);
  core::putU16le(out, static_cast<std::uint16_t>(channelMode));
  // Grows the buffer from 6 to 16 bytes with zeros, so the rate lands at its offset.
  out.resize(sfx_field::kSampleRate, 0);  // unused bytes 6 to 15
  core::putU32le(out, sampleRate);

  GsmEncoder encoder;
  std::array<std::int16_t, kSamplesPerFrame> block{};
  std::array<std::uint8_t, kGsmFrameSize> frame{};
  for (std::size_t k = 0; k < frames; ++k) {
    const auto part = samples.subspan(k * kSamplesPerFrame, std::min(kSamplesPerFrame, samples.size() - k * kSamplesPerFrame));
    // copy returns the end of the copied part; the rest of the block is zero-filled so a short
    // last part carries no samples from the previous frame.
    std::fill(std::copy(part.begin(), part.end(), block.begin()), block.end(), std::int16_t{0});
    encoder.encode(block, frame);
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

}  // namespace zen::sound
