// Any bytes as a sound effect: header and every frame decode.

#include "sound/sound_effect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)zen::sound::decodeSoundEffect({data, size});
  return 0;
}
