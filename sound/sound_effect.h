#pragma once
// The game's sound effect file: GSM 06.10 frames behind a 20-byte header.
//
// Layout (little-endian):
//   0   4   signature 0x98765432 (bytes 32 54 76 98)
//   4   2   channel mode, i16: 1 is mono, anything else stereo
//   6   10  unused
//   16  4   sample rate in Hz, u32
//   20  ... 33-byte GSM frames to the end of the file
//
// Format notes: there is no frame count; the frames are as many whole 33-byte
// pieces as follow the header, and a shorter tail is no frame. The sound is
// one channel of 160 samples per frame whatever the channel mode says; the
// mode and the rate are only reported.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/file_kind.h"
#include "sound/gsm_codec.h"

namespace zen::sound {

using core::kSoundEffectHeaderSize;
// Its first word. A file is typed a sound effect by more of its header
// (core::isSoundEffectHead), which text cannot have.
using core::kSoundEffectSignature;

// Field offsets inside the header.
namespace sfx_field {
inline constexpr std::size_t kSignature = 0;
inline constexpr std::size_t kChannelMode = 4;
inline constexpr std::size_t kSampleRate = 16;
}  // namespace sfx_field

inline constexpr std::int16_t kMonoChannelMode = 1;

struct SoundEffectHeader {
  std::uint32_t signature = 0;
  std::int16_t channelMode = 0;
  std::uint32_t sampleRate = 0;

  bool isSoundEffect() const { return signature == kSoundEffectSignature; }  // the signature sonex asks for
  bool isMono() const { return channelMode == kMonoChannelMode; }
};

// Reads the header at the start of `file`; bytes past its end read as 0.
SoundEffectHeader readSoundEffectHeader(std::span<const std::uint8_t> file);

// Whole frames in a file of `fileLength` bytes: 0 for anything shorter than one frame after the header.
std::uint64_t frameCount(std::uint64_t fileLength);

// Decodes frames in file order with one codec state. A frame the codec
// rejects (no signature nibble) gives 160 samples of silence and leaves the
// state as it was.
class FrameDecoder {
 public:
  void decode(std::span<const std::uint8_t, kGsmFrameSize> frame, std::span<std::int16_t, kSamplesPerFrame> samples);

 private:
  GsmDecoder m_codec;
};

// Decodes the whole sound of a sound effect file held in `file`: 160 samples
// for every frame. The signature is the caller's to check.
std::vector<std::int16_t> decodeSoundEffect(std::span<const std::uint8_t> file);

}  // namespace zen::sound
