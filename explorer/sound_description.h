#pragma once
// What a sound file holds, in a few words for the status bar: the format and
// the length of a WAV file or of a sound effect (as it plays: the WAV file
// sonex makes of it).
//
//   "PCM, 22050 Hz, 16 bits, mono, 2.50 s"
//   "GSM 06.10 sound effect (22050 Hz, mono), 2.50 s"

#include <string>

namespace zen::explorer {

// The description of the sound file at `path`; "" for anything else (or a
// WAV file the player could not read). Only regular files are read.
std::string soundDescription(const std::string& path);

}  // namespace zen::explorer
