/*
 * Streams a sound effect out as a WAV file. The header is sized from the file length alone and
 * sent first, then frames are read in batches of up to 1024, decoded in file order through one
 * FrameDecoder and handed to the sink batch by batch. A read that comes up short is padded with
 * zero bytes, so the sample bytes sent always add up to the size the header announced.
 */
#include "sound/sound_effect_wav.h"

#include <algorithm>
#include <array>
#include <vector>

#include "sound/sound_effect.h"
#include "sound/wav_writer.h"

namespace zen::sound {
namespace {

// Frames decoded per read and write.
constexpr std::size_t kFramesPerBatch = 1024;

}  // namespace

std::uint64_t soundEffectWavDataSize(std::uint64_t fileLength) {
  // Two bytes per 16-bit sample: each frame gives 160 * 2 = 320 bytes.
  return frameCount(fileLength) * kSamplesPerFrame * 2;
}

bool writeSoundEffectWav(std::istream& in, std::uint64_t fileLength,
                         const std::function<bool(std::span<const std::uint8_t>)>& sink) {
  const std::uint64_t frames = frameCount(fileLength);
  if (!sink(wavHeader(static_cast<std::uint32_t>(soundEffectWavDataSize(fileLength))))) return false;
  // Clears eof or fail flags left by earlier reads, which would otherwise make the seek and every
  // later read fail.
  in.clear();
  in.seekg(static_cast<std::streamoff>(kSoundEffectHeaderSize));
  FrameDecoder decoder;
  std::vector<std::uint8_t> input(kFramesPerBatch * kGsmFrameSize);
  std::vector<std::uint8_t> output;
  output.reserve(kFramesPerBatch * kSamplesPerFrame * 2);
  std::array<std::int16_t, kSamplesPerFrame> samples{};
  for (std::uint64_t done = 0; done < frames;) {
    const auto batch = static_cast<std::size_t>(std::min<std::uint64_t>(kFramesPerBatch, frames - done));
    const std::size_t bytes = batch * kGsmFrameSize;
    in.read(reinterpret_cast<char*>(input.data()), static_cast<std::streamsize>(bytes));
    // gcount is below `bytes` only when the stream ran out; the missing frame bytes become zeros,
    // so this batch still yields `batch` frames of samples.
    std::fill(input.begin() + in.gcount(), input.begin() + static_cast<std::ptrdiff_t>(bytes), std::uint8_t{0});
    output.clear();
    for (std::size_t k = 0; k < batch; ++k) {
      decoder.decode(std::span(input).subspan(k * kGsmFrameSize).first<kGsmFrameSize>(), samples);
      appendSamples(output, samples);
    }
    // A refusal stops at once; the frames not yet sent are never read.
    if (!sink(output)) return false;
    done += batch;
  }
  return true;
}

}  // namespace zen::sound
