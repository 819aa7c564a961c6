#pragma once
// A sound effect made playable: its WAV file (as sonex writes it) in an
// in-memory file, for the wave player to open as it opens a WAV file.

#include <cstdint>
#include <string>

#include "explorer/memory_file.h"

namespace zen::explorer {

// The longest WAV file held for playing.
inline constexpr std::uint64_t kMaxSoundEffectWav = std::uint64_t{256} << 20;

// Whether the file at `path` begins with the sound effect signature.
bool isSoundEffectFile(const std::string& path);

// The WAV file of the sound effect at `path`; none, with the reason in
// `problem`, when it cannot be read or would be longer than kMaxSoundEffectWav.
SharedFd soundEffectWavFile(const std::string& path, std::string& problem);

}  // namespace zen::explorer
