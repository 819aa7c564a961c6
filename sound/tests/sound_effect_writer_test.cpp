#include "sound/sound_effect_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "sound/gsm_codec.h"
#include "sound/sound_effect.h"

namespace zen::sound {
namespace {

std::vector<std::int16_t> sine(std::size_t count) {
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<std::int16_t>(8000 * std::sin(i * 0.07));
  return samples;
}

TEST(SoundEffectWriter, HeaderAndFramesPaddedToWholeFrames) {
  const auto file = writeSoundEffect(sine(3 * kSamplesPerFrame + 1), 11025, 2);
  ASSERT_EQ(file.size(), kSoundEffectHeaderSize + 4 * kGsmFrameSize);
  const SoundEffectHeader header = readSoundEffectHeader(file);
  EXPECT_TRUE(header.isSoundEffect());
  EXPECT_EQ(header.channelMode, 2);
  EXPECT_EQ(header.sampleRate, 11025u);
  for (std::size_t i = 6; i < 16; ++i) EXPECT_EQ(file[i], 0) << i;
  EXPECT_EQ(frameCount(file.size()), 4u);
  // A rate that needs more than 16 bits takes all four bytes 16..19.
  const auto fast = writeSoundEffect(sine(kSamplesPerFrame), 96000, 1);
  EXPECT_EQ(std::vector<std::uint8_t>(fast.begin() + 16, fast.begin() + 20), (std::vector<std::uint8_t>{0x00, 0x77, 0x01, 0x00}));
  EXPECT_EQ(writeSoundEffect({}).size(), kSoundEffectHeaderSize);
}

TEST(SoundEffectWriter, ReadBackGivesTheDecodedFramesAndNearlyTheInput) {
  const auto input = sine(50 * kSamplesPerFrame);
  const auto file = writeSoundEffect(input);
  const auto decoded = decodeSoundEffect(file);

  // The same frames through a codec state of their own, frame by frame.
  GsmDecoder codec;
  std::vector<std::int16_t> expected(decoded.size());
  for (std::size_t k = 0; k < 50; ++k)
    ASSERT_TRUE(codec.decode(std::span(file).subspan(20 + k * kGsmFrameSize).first<kGsmFrameSize>(),
                             std::span(expected).subspan(k * kSamplesPerFrame).first<kSamplesPerFrame>()));
  EXPECT_EQ(decoded, expected);

  // The codec is lossy, but the tone comes back: the error stays well below the signal.
  double signal = 0, error = 0;
  for (std::size_t i = 2 * kSamplesPerFrame; i < input.size(); ++i) {
    signal += double(input[i]) * input[i];
    error += (double(input[i]) - decoded[i]) * (double(input[i]) - decoded[i]);
  }
  EXPECT_LT(error, signal / 10) << "signal-to-error ratio below 10 dB";
}

}  // namespace
}  // namespace zen::sound
