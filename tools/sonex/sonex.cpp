#include "tools/sonex/sonex.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/output_file.h"
#include "sound/sound_effect.h"
#include "sound/sound_effect_wav.h"
#include "sound/wav_writer.h"

namespace zen::sonex {

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

constexpr char kBanner[] = "SONEX 1.00 - sound effect to WAV converter\n";
constexpr char kUsage[] = "[Usage] : sonex.exe <sfx filename>\n";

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
  const auto fileLength = static_cast<std::uint64_t>(length);
  if (sound::soundEffectWavDataSize(fileLength) > sound::kMaxWavDataSize) {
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
  if (!sound::writeSoundEffectWav(in, fileLength, [&](auto block) { return out.write(block); }) || !out.commit()) {
    outcome.output += outputPath + " cannot be written: " + out.errorText() + "\n";
    return outcome;
  }

  outcome.output += "PCM, " + std::to_string(static_cast<std::int32_t>(header.sampleRate)) + " Hz; 16 bits; " +
                    (header.isMono() ? "Mono" : "Stereo") + "\n";
  outcome.exitCode = kSuccess;
  return outcome;
}

}  // namespace zen::sonex
