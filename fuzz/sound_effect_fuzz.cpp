// Any bytes as a sound effect: header and every frame decode, and the WAV
// file made of them (as sonex and the explorer make it) is exactly as long as
// its header says.

#include <cstdlib>
#include <sstream>

#include "sound/sound_effect.h"
#include "sound/sound_effect_wav.h"
#include "sound/wav_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)zen::sound::decodeSoundEffect({data, size});
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::uint64_t written = 0;
  if (!zen::sound::writeSoundEffectWav(in, size, [&](auto block) { return written += block.size(), true; })) std::abort();
  if (written != zen::sound::kWavHeaderSize + zen::sound::soundEffectWavDataSize(size)) std::abort();
  return 0;
}
