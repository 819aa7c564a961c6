/*
 * Checks the exact bytes of the WAV header for a given data size and the byte order of appended
 * samples.
 */
#include "sound/wav_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zen::sound {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(WavWriter, HeaderForThreeFrames) {
  const std::vector<std::uint8_t> expected = {
                                  'R', 'I', 'F', 'F', 0xE6, 0x03, 0, 0,          // RIFF size 998
                                  'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 18, 0, 0, 0,  //
                                  1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0,   // PCM, mono, 22050, 44100
                                  2, 0, 16, 0, 0, 0,                                // block, bits, extra size
                                  'd', 'a', 't', 'a', 0xC0, 0x03, 0, 0};          // data size 960
  // 960 bytes are three frames of 160 two-byte samples; the RIFF size is 960 + 38 = 998.
  EXPECT_THAT(wavHeader(960), ElementsAreArray(expected));
}

TEST(WavWriter, SamplesAreLittleEndian) {
  // The leading 9 shows samples go after existing bytes, not over them.
  std::vector<std::uint8_t> out = {9};
  const std::int16_t samples[] = {0x1234, -2};
  appendSamples(out, samples);
  // -2 as 16 bits is 0xFFFE, written low byte first.
  EXPECT_THAT(out, ElementsAre(9, 0x34, 0x12, 0xFE, 0xFF));
}

}  // namespace
}  // namespace zen::sound
