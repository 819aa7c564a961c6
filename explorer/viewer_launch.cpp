#include "explorer/viewer_launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "core/output_file.h"

extern char** environ;

namespace zen::explorer {

bool startViewer(const std::string& program, const std::string& modelPath, int modelFd, std::string* error) {
  const std::string model = modelFd >= 0 ? "/proc/self/fd/" + std::to_string(kViewerModelFd) : modelPath;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // The member's file lands on descriptor 3 without close-on-exec; every
  // other descriptor the explorer opens is closed on exec as usual.
  int inherited = -1;
  if (modelFd >= 0) {
    // A copy above 3, so that dup2 always makes a new descriptor (dup2 of a
    // descriptor onto itself would keep its close-on-exec flag).
    inherited = ::fcntl(modelFd, F_DUPFD_CLOEXEC, kViewerModelFd + 1);
    if (inherited < 0) {
      if (error) *error = core::systemErrorText(errno);
      return false;
    }
    posix_spawn_file_actions_adddup2(&actions, inherited, kViewerModelFd);
  }
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(model.c_str()), nullptr};
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (inherited >= 0) ::close(inherited);
  if (failed != 0) {
    if (error) *error = core::systemErrorText(failed);
    return false;
  }
  // The viewer's end is collected so that it leaves no zombie behind while
  // the explorer runs; an explorer that ends first leaves it to the system.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace zen::explorer
