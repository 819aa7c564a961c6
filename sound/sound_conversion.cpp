/*
 * Converts between GSM sound effects and WAV. soundEffectToWav decodes frames in batches into a
 * WAV file, readWav parses a PCM WAV into mono samples, resample changes the rate with libsoxr,
 * and wavToSoundEffect chains readWav, resample and the sound-effect writer. Failures are returned
 * as text; resample throws instead, and wavToSoundEffect catches that.
 */
#include "sound/sound_conversion.h"

#include <soxr.h>

#include <array>
#include <cstring>

#include "core/little_endian.h"
#include "core/output_file.h"
#include "sound/sound_effect.h"
#include "sound/sound_effect_writer.h"
#include "sound/wav_writer.h"

namespace zen::sound {

namespace {

// 1024 frames of 160 two-byte samples make 327680 bytes per write, so the decoded sound is never
// held whole.
constexpr std::size_t kFramesPerBatch = 1024;

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) { return core::readU32le(b.data() + at); }
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) { return core::readU16le(b.data() + at); }

WavSound refused(std::string why) {
  WavSound sound;
  sound.error = std::move(why);
  return sound;
}

// WAVE_FORMAT_EXTENSIBLE names its real format in the first two bytes of its sub-format GUID.
constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kExtensible = 0xFFFE;

}  // namespace

bool soundEffectToWav(std::span<const std::uint8_t> file, const std::filesystem::path& destination,
                      std::string& error) {
  // The WAV size is checked before the output file is created, so a sound that is too long leaves
  // nothing behind.
  const std::uint64_t frames = sound::frameCount(file.size());
  const std::uint64_t dataSize = frames * sound::kSamplesPerFrame * 2;
  if (dataSize > sound::kMaxWavDataSize) {
    error = "the sound is too long for a WAV file";
    return false;
  }
  core::OutputFile out(destination);
  const auto header = sound::wavHeader(static_cast<std::uint32_t>(dataSize));
  out.write(header);
  // One decoder handles every frame in order, because GSM decoding carries state from each frame
  // to the next.
  sound::FrameDecoder decoder;
  std::vector<std::uint8_t> batch;
  std::array<std::int16_t, sound::kSamplesPerFrame> samples{};
  for (std::uint64_t k = 0; k < frames;) {
    batch.clear();
    for (std::size_t n = 0; n < kFramesPerBatch && k < frames; ++n, ++k) {
      const std::size_t at = sound::kSoundEffectHeaderSize + static_cast<std::size_t>(k) * sound::kGsmFrameSize;
      decoder.decode(file.subspan(at).first<sound::kGsmFrameSize>(), samples);
      sound::appendSamples(batch, samples);
    }
    out.write(batch);
  }
  if (!out.commit()) {
    error = "cannot write " + destination.string() + ": " + out.errorText();
    return false;
  }
  return true;
}

WavSound readWav(std::span<const std::uint8_t> file) {
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
    return refused("not a WAV file (no RIFF WAVE header)");
  bool haveFormat = false;
  std::uint16_t channels = 0, bits = 0;
  std::uint32_t rate = 0;
  std::size_t at = 12;
  // `at` never exceeds the file size here, since the checks at the loop's end break first, so the
  // subtraction cannot wrap.
  while (file.size() - at >= 8) {
    const std::span<const std::uint8_t> id = file.subspan(at, 4);
    const std::uint64_t size = u32(file, at + 4);
    const std::size_t body = at + 8;
    const std::size_t present = file.size() - body;
    if (std::memcmp(id.data(), "fmt ", 4) == 0) {
      if (size < 16 || present < 16) return refused("the format chunk is too short");
      std::uint16_t format = u16(file, body);
      channels = u16(file, body + 2);
      rate = u32(file, body + 4);
      bits = u16(file, body + 14);
      // For the extensible format the sub-format GUID starts at byte 24 of the chunk, and its
      // first two bytes give the real format.
      if (format == kExtensible && size >= 26 && present >= 26) format = u16(file, body + 24);
      if (format != kPcm) return refused("not PCM (format " + std::to_string(format) + ")");
      if (channels != 1 && channels != 2) return refused(std::to_string(channels) + " channels: only mono and stereo are taken");
      if (bits != 8 && bits != 16) return refused(std::to_string(bits) + "-bit samples: only 8 and 16 bits are taken");
      if (rate < kMinWavRate || rate > kMaxWavRate)
        return refused("a rate of " + std::to_string(rate) + " Hz is outside " + std::to_string(kMinWavRate) + "-" +
                       std::to_string(kMaxWavRate));
      haveFormat = true;
    } else if (std::memcmp(id.data(), "data", 4) == 0) {
      if (!haveFormat) return refused("the data chunk comes before the format chunk");
      WavSound sound;
      std::uint64_t taken = size;
      // A data chunk claiming more than the file holds is cut to what is present, and the cut is
      // noted rather than refused.
      if (size > present) {
        taken = present;
        sound.note = "the data chunk claims " + std::to_string(size) + " bytes, the file holds " +
                     std::to_string(present) + ": those are taken";
      }
      // Stereo 16-bit gives 4 bytes per frame. The division drops any trailing partial frame.
      const std::size_t frameBytes = std::size_t{channels} * (bits / 8);
      const std::uint64_t frames = taken / frameBytes;
      sound.samples.resize(static_cast<std::size_t>(frames));
      const std::uint8_t* p = file.data() + body;
      for (std::size_t i = 0; i < sound.samples.size(); ++i) {
        int sum = 0;
        for (int c = 0; c < channels; ++c, p += bits / 8)
          sum += bits == 8 ? (int{p[0]} - 128) * 256 : static_cast<std::int16_t>(p[0] | (p[1] << 8));
        sound.samples[i] = static_cast<std::int16_t>(sum / channels);
      }
      sound.ok = true;
      sound.sampleRate = rate;
      return sound;
    }
    if (size > present) break;
    // Chunks are padded to an even length, so a size of 17 moves 26 bytes on: 8 of header, 17 of
    // contents and 1 pad byte.
    at = body + static_cast<std::size_t>(size) + (size & 1);
    if (at > file.size()) break;
  }
  return refused(haveFormat ? "the file has no data chunk" : "the file has no format chunk");
}

std::vector<std::int16_t> resample(std::span<const std::int16_t> samples, std::uint32_t fromRate,
                                   std::uint32_t toRate) {
  if (fromRate == toRate || samples.empty()) return {samples.begin(), samples.end()};
  // The expected length plus 16 samples of room: 1000 samples going from 44100 to 22050 Hz allow
  // 516.
  const std::uint64_t capacity = std::uint64_t{samples.size()} * toRate / fromRate + 16;
  std::vector<std::int16_t> out(static_cast<std::size_t>(capacity));
  const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  std::size_t done = 0;
  // One mono stream of 16-bit integers in and out, at libsoxr's high quality. `done` receives the
  // number of samples actually written.
  const soxr_error_t failure = soxr_oneshot(fromRate, toRate, 1, samples.data(), samples.size(), nullptr, out.data(),
                                            out.size(), &done, &io, &quality, nullptr);
  if (failure) throw std::runtime_error(std::string("resampling failed: ") + failure);
  out.resize(done);
  return out;
}

core::Conversion wavToSoundEffect(std::span<const std::uint8_t> wav) {
  WavSound sound = readWav(wav);
  if (!sound.ok) return core::Conversion::failed(sound.error);
  // The length is checked at the target rate before resampling, so an over-long file is refused
  // before any work on its samples.
  if (std::uint64_t{sound.samples.size()} * sound::kWavSampleRate / sound.sampleRate > kMaxImportSamples)
    return core::Conversion::failed("the sound is longer than an hour");
  try {
    const std::vector<std::int16_t> samples = resample(sound.samples, sound.sampleRate, sound::kWavSampleRate);
    core::Conversion result = core::Conversion::succeeded({{"", sound::writeSoundEffect(samples, sound::kWavSampleRate)}}, sound.note);
    if (sound.sampleRate != sound::kWavSampleRate)
      result.note += (result.note.empty() ? "" : "; ") + std::string("resampled from ") +
                     std::to_string(sound.sampleRate) + " Hz";
    return result;
  } catch (const std::exception& e) {
    return core::Conversion::failed(e.what());
  }
}

bool wavIsSoundOf(std::span<const std::uint8_t> wav, std::span<const std::uint8_t> effect) {
  const WavSound sound = readWav(wav);
  // True only for a WAV read without any note, at 22050 Hz, whose samples equal the decoded effect
  // exactly.
  return sound.ok && sound.note.empty() && sound.sampleRate == 22050 && sound.samples == decodeSoundEffect(effect);
}

}  // namespace zen::sound
