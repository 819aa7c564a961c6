/*
 * Explains why no sound server answers by looking where a PulseAudio client looks. A PULSE_SERVER
 * value, with any "unix:" prefix dropped, is probed only when it is an absolute socket path.
 * Without that variable, "pulse/native" under XDG_RUNTIME_DIR is probed. The probe checks that the
 * path exists and is a socket, then connects once; even a successful connection yields the message
 * that no output device is offered.
 */
#include "explorer/sound_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/printable_text.h"

namespace zen::explorer {

namespace {

// What a client finds at the socket `path`.
std::string socketProblem(const std::string& path) {
  const std::string shown = core::printableText(path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "no sound server runs (there is no " + shown + ")";
  if (!S_ISSOCK(st.st_mode)) return "no sound server runs (" + shown + " is not a socket)";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path needs room for the terminating NUL, so a path as long as the field or longer is
  // refused before the copy.
  if (path.size() >= sizeof address.sun_path) return "the sound server's socket name is too long: " + shown;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string("no socket can be made: ") + std::strerror(errno);
  const int connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // errno is saved before close(), which may change it.
  const int error = errno;
  ::close(fd);
  if (connected != 0) return "the sound server does not answer at " + shown + " (" + std::strerror(error) + ")";
  return "the sound server at " + shown + " offers no output device";
}

}  // namespace

std::string soundServerProblem(const char* pulseServer, const char* runtimeDir) {
  if (pulseServer && *pulseServer) {
    std::string server = pulseServer;
    if (server.starts_with("unix:")) server.erase(0, 5);
    if (server.starts_with("/")) return socketProblem(server);
    return "the sound server " + core::printableText(server) + " (PULSE_SERVER) gives no output device";
  }
  if (!runtimeDir || !*runtimeDir) return "no sound server can be found: XDG_RUNTIME_DIR is not set";
  return socketProblem(std::string(runtimeDir) + "/pulse/native");
}

std::string soundServerProblem() { return soundServerProblem(std::getenv("PULSE_SERVER"), std::getenv("XDG_RUNTIME_DIR")); }

}  // namespace zen::explorer
