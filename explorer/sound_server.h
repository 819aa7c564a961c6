#pragma once
// Why the sound server gives the explorer no output, for the status bar:
// Qt's sound layer only finds no device, and says the server's own reason on
// standard error. The explorer looks where a PulseAudio client looks for its
// server (the socket PULSE_SERVER names, or "pulse/native" in
// XDG_RUNTIME_DIR) and says what it finds there.

#include <string>

namespace zen::explorer {

// For the place given by the two variables' values (null when unset).
std::string soundServerProblem(const char* pulseServer, const char* runtimeDir);
// For this process's environment.
std::string soundServerProblem();

}  // namespace zen::explorer
