/*
 * Tests the sound effect reader: frame counting, header fields, decoding with one codec state, and
 * that channel mode, rate and trailing bytes leave the samples alone. Files are made with
 * writeSoundEffect, then cut or altered at offsets built from the 20-byte header and the 33-byte
 * frames.
 */
#include "sound/sound_effect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "sound/sound_effect_writer.h"

namespace zen::sound {
namespace {

using ::testing::Each;
using ::testing::Eq;

// Half a second of a gliding tone: enough frames for the codec state to matter.
std::vector<std::int16_t> tone(std::size_t count) {
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i)
    samples[i] = static_cast<std::int16_t>(9000 * std::sin(i * (0.05 + i * 1e-6)) + 2000 * std::sin(i * 0.31));
  return samples;
}

std::span<const std::int16_t> frameSamples(const std::vector<std::int16_t>& samples, std::size_t frame) {
  return std::span(samples).subspan(frame * kSamplesPerFrame, kSamplesPerFrame);
}

TEST(SoundEffect, FrameCountCountsWholeFramesAfterTheHeader) {
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {0, 0}, {12, 0}, {20, 0}, {52, 0}, {53, 1}, {20 + 33 * 3 + 10, 3}, {20 + 33 * 646 + 10, 646}};
  for (auto [length, frames] : cases) EXPECT_EQ(frameCount(length), frames) << length;
}

TEST(SoundEffect, HeaderFields) {
  std::vector<std::uint8_t> file = {0x32, 0x54, 0x76, 0x98, 0xFE, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                    0x22, 0x56, 0, 0};
  const SoundEffectHeader header = readSoundEffectHeader(file);
  EXPECT_TRUE(header.isSoundEffect());
  // Mode bytes FE FF read as the signed value -2, which is not mono.
  EXPECT_EQ(header.channelMode, -2);
  EXPECT_FALSE(header.isMono());
  EXPECT_EQ(header.sampleRate, 22050u);
  // The rate is all four bytes: rates that need more than 16 bits.
  const std::pair<std::array<std::uint8_t, 4>, std::uint32_t> rates[] = {
      {{0x00, 0x77, 0x01, 0x00}, 96000}, {{0x78, 0x56, 0x34, 0x12}, 0x12345678}, {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF}};
  for (const auto& [bytes, rate] : rates) {
    std::copy(bytes.begin(), bytes.end(), file.begin() + 16);
    EXPECT_EQ(readSoundEffectHeader(file).sampleRate, rate);
  }
  // A file shorter than the header: the missing fields are 0.
  const SoundEffectHeader shortHeader = readSoundEffectHeader(std::span(file).first(6));
  EXPECT_TRUE(shortHeader.isSoundEffect());
  EXPECT_EQ(shortHeader.sampleRate, 0u);
}

TEST(SoundEffect, RejectedFrameIsSilenceAndLeavesTheStateAlone) {
  const auto file = writeSoundEffect(tone(4 * kSamplesPerFrame));
  // The same stream without its second frame.
  std::vector<std::uint8_t> withoutSecond(file.begin(), file.begin() + 20 + 33);
  withoutSecond.insert(withoutSecond.end(), file.begin() + 20 + 66, file.end());
  auto damaged = file;
  damaged[20 + 33] &= 0x0F;  // signature nibble of frame 1 becomes 0

  const auto samples = decodeSoundEffect(damaged);
  const auto reference = decodeSoundEffect(withoutSecond);
  ASSERT_EQ(samples.size(), 4 * kSamplesPerFrame);
  ASSERT_EQ(reference.size(), 3 * kSamplesPerFrame);
  // Had the rejected frame moved the state, frames 2 and 3 would differ from the reference's
  // frames 1 and 2.
  EXPECT_THAT(frameSamples(samples, 1), Each(Eq(0)));
  EXPECT_THAT(frameSamples(samples, 0), ::testing::ElementsAreArray(frameSamples(reference, 0)));
  EXPECT_THAT(frameSamples(samples, 2), ::testing::ElementsAreArray(frameSamples(reference, 1)));
  EXPECT_THAT(frameSamples(samples, 3), ::testing::ElementsAreArray(frameSamples(reference, 2)));
  // The state carries over: frame 2 decoded alone gives other samples.
  std::vector<std::uint8_t> alone(file.begin(), file.begin() + 20);
  alone.insert(alone.end(), file.begin() + 20 + 66, file.begin() + 20 + 99);
  // Frame 2 decoded from a fresh state differs, which shows the matches above depend on carried
  // state.
  EXPECT_NE(decodeSoundEffect(alone), std::vector<std::int16_t>(frameSamples(samples, 2).begin(),
                                                                  frameSamples(samples, 2).end()));
}

TEST(SoundEffect, ChannelModeAndRateDoNotChangeTheSamples) {
  const auto samples = tone(3 * kSamplesPerFrame);
  const auto mono = decodeSoundEffect(writeSoundEffect(samples, 22050, 1));
  // Mode and rate are only reported, so any values decode to the same samples.
  EXPECT_EQ(decodeSoundEffect(writeSoundEffect(samples, 11025, 2)), mono);
  EXPECT_EQ(decodeSoundEffect(writeSoundEffect(samples, 8000, 0)), mono);
}

TEST(SoundEffect, TrailingBytesAreNoFrame) {
  auto file = writeSoundEffect(tone(2 * kSamplesPerFrame));
  const auto whole = decodeSoundEffect(file);
  // 32 bytes are one short of a frame, so they add nothing.
  file.resize(file.size() + 32, 0xD5);
  EXPECT_EQ(decodeSoundEffect(file), whole);
}

}  // namespace
}  // namespace zen::sound
