// Any bytes as a WAV file: the RIFF chunk walk and the wave player's layout
// (format, data chunk, buffer size), then a read of the whole data chunk.

#include <algorithm>
#include <memory>
#include <sstream>

#include "sound/riff_reader.h"
#include "sound/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zen::sound;
  RiffReader file(std::make_unique<std::istringstream>(std::string(reinterpret_cast<const char*>(data), size)));
  const WaveLayoutResult read = readWaveLayout(file, 0.1f);
  if (read.error != wav_player_error::kNone) return 0;
  char buffer[4096];
  std::int64_t left = read.layout.dataLength;
  while (left > 0) {
    const std::size_t got = file.read(buffer, static_cast<std::size_t>(std::min<std::int64_t>(left, sizeof buffer)));
    if (got == 0) break;
    left -= static_cast<std::int64_t>(got);
  }
  return 0;
}
