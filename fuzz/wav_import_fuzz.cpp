// Any bytes as a WAV file to import: chunks read with their limits, the
// samples resampled and encoded into a sound effect.

#include "sound/sound_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)zen::sound::wavToSoundEffect({data, size});
  return 0;
}
