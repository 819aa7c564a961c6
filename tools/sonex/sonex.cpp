#include "tools/sonex/sonex.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/output_file.h"
#include "sound/sound_effect.h"
#include "sound/wav_writer.h"

namespace zen::sonex {

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

constexpr char kBanner[] = "SONEX 1.00 - sound effect to WAV converter\n";
constexpr char kUsage[] = "[Usage] : sonex.exe <sfx filename>\n";

// Frames decoded per read and write.
constexpr std::size_t kFramesPerBatch = 1024;

// Decodes `frames` frames from `in`, positioned at the first one, into `out`
// after the WAV header. Frames the file no longer holds read as zero bytes
// and so decode as silence: exactly `frames` × 160 samples are written.
bool convertFrames(std::istream& in, std::uint64_t frames, core::OutputFile& out) {
  sound::FrameDecoder decoder;
  std::vector<std::uint8_t> input(kFramesPerBatch * sound::kGsmFrameSize);
  std::vector<std::uint8_t> output;
  output.reserve(kFramesPerBatch * sound::kSamplesPerFrame * 2);
  std::array<std::int16_t, sound::kSamplesPerFrame> samples{};
  for (std::uint64_t done = 0; done < frames;) {
    const auto batch = static_cast<std::size_t>(std::min<std::uint64_t>(kFramesPerBatch, frames - done));
    const std::size_t bytes = batch * sound::kGsmFrameSize;
    in.read(reinterpret_cast<char*>(input.data()), static_cast<std::streamsize>(bytes));
    std::fill(input.begin() + in.gcount(), input.begin() + static_cast<std::ptrdiff_t>(bytes), std::uint8_t{0});
    output.clear();
    for (std::size_t k = 0; k < batch; ++k) {
      decoder.decode(std::span(input).subspan(k * sound::kGsmFrameSize).first<sound::kGsmFrameSize>(), samples);
      sound::appendSamples(output, samples);
    }
    if (!out.write(output)) return false;
    done += batch;
  }
  return true;
}

}  // namespace

Outcome run(const std::vector<std::string>& args) {
  Outcome outcome{kFailure, kBanner};
  if (args.size() != 1) {
    outcome.output += kUsage;
    return outcome;
  }
  const std::string& input = args[0];

  std::error_code isFolder;
  std::ifstream in;
  errno = 0;
  if (!std::filesystem::is_directory(input, isFolder)) in.open(input, std::ios::binary);
  if (!in.is_open()) {
    // "not found" for what is not there (or is a folder); anything else the
    // system refused is named with its reason.
    const int error = errno;
    if (error == ENOENT || error == 0 || std::filesystem::is_directory(input, isFolder))
      outcome.output += input + " not found\n";
    else
      outcome.output += input + " cannot be opened: " + core::systemErrorText(error) + "\n";
    return outcome;
  }

  std::array<std::uint8_t, sound::kSoundEffectHeaderSize> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  const sound::SoundEffectHeader header = sound::readSoundEffectHeader(std::span(head).first(in.gcount()));
  if (!header.isSoundEffect()) {
    // The first four bytes as a signed number, and no line break after it.
    outcome.output += "sfx format not supported\n " + std::to_string(static_cast<std::int32_t>(header.signature));
    return outcome;
  }

  in.clear();
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  if (length < 0) {
    outcome.output += input + " cannot be read\n";
    return outcome;
  }
  const std::uint64_t frames = sound::frameCount(static_cast<std::uint64_t>(length));
  const std::uint64_t dataSize = frames * sound::kSamplesPerFrame * 2;
  if (dataSize > sound::kMaxWavDataSize) {
    outcome.output += input + " is too long for a WAV file\n";
    return outcome;
  }

  // The WAV file takes its name only when complete; a failure leaves any
  // older one as it was.
  const std::string outputPath = input + ".wav";
  core::OutputFile out(outputPath);
  if (!out.isOpen()) {
    outcome.output += outputPath + " cannot be created: " + out.errorText() + "\n";
    return outcome;
  }
  out.write(sound::wavHeader(static_cast<std::uint32_t>(dataSize)));
  in.clear();
  in.seekg(static_cast<std::streamoff>(sound::kSoundEffectHeaderSize));
  if (!convertFrames(in, frames, out) || !out.commit()) {
    outcome.output += outputPath + " cannot be written: " + out.errorText() + "\n";
    return outcome;
  }

  outcome.output += "PCM, " + std::to_string(static_cast<std::int32_t>(header.sampleRate)) + " Hz; 16 bits; " +
                    (header.isMono() ? "Mono" : "Stereo") + "\n";
  outcome.exitCode = kSuccess;
  return outcome;
}

}  // namespace zen::sonex
