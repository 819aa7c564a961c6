#include "core/limited_child.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <fstream>
#include <new>

#include "core/sanitizer.h"

namespace zen::core {
namespace {

constexpr int kWaitStepMs = 20;

// Status bytes of the child's answer.
constexpr std::uint8_t kFailed = 0, kAnswered = 1, kOutOfMemory = 2;

// The memory this process has mapped now, and its data segment, in bytes.
rlim_t mappedBytes() {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}
rlim_t dataBytes() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmData:") {
      unsigned long long kib = 0;
      status >> kib;
      return static_cast<rlim_t>(kib) * 1024;
    }
  return RLIM_INFINITY;
}

// The limit that stops the child's allocations. The address space is the
// tighter measure; the sanitizer's shadow memory needs more of it than any
// limit allows, so under the sanitizer the data segment (which counts every
// private writable mapping) is limited instead.
constexpr int kMemoryResource = kAddressSanitizer ? RLIMIT_DATA : RLIMIT_AS;

// Limits the child to what it maps now plus `extra`, which growChildMemory
// may raise to `ceiling`.
void limitMemory(std::uint64_t extra, std::uint64_t ceiling) {
  const rlim_t now = kAddressSanitizer ? dataBytes() : mappedBytes();
  if (now == RLIM_INFINITY) return;
  rlimit limit{now + extra, now + std::max(extra, ceiling)};
  setrlimit(kMemoryResource, &limit);
}

bool writeAll(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// The child: does the work, answers on `fd`, and ends without the
// program's exit handlers. It dies with the thread that forked it; a parent
// that ended before the signal was set up has left the child to another
// parent already, so the child checks and ends at once.
[[noreturn]] void runChild(const ChildWork& work, const ChildLimits& limits, int fd, pid_t parent) {
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(1);
  rlimit cpu{limits.cpuSeconds, limits.cpuSeconds + 5};
  setrlimit(RLIMIT_CPU, &cpu);
  limitMemory(limits.extraMemory, limits.memoryCeiling);
  std::vector<std::uint8_t> answer;
  std::uint8_t status = kFailed;
  std::string error;
  try {
    if (work(answer, error)) status = kAnswered;
  } catch (const std::bad_alloc&) {
    status = kOutOfMemory;
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (status != kAnswered) answer.assign(error.begin(), error.end());
  const bool sent = writeAll(fd, &status, 1) && writeAll(fd, answer.data(), answer.size());
  _exit(sent ? 0 : 1);
}

}  // namespace

ChildResult runInLimitedChild(const ChildWork& work, const ChildLimits& limits, const ChildWait& wait) {
  ChildResult result;
  const auto stopped = [&] { return wait.stopRequested && wait.stopRequested(); };
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    result.outcome = ChildOutcome::CannotStart;
    result.text = std::strerror(errno);
    return result;
  }
  std::fflush(nullptr);  // nothing buffered is written twice
  const auto start = [&]() -> int {
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      runChild(work, limits, fds[1], parent);
    }
    return child;
  };
  const pid_t pid = wait.forkWhereSafe ? wait.forkWhereSafe(start) : start();
  if (pid < 0) {
    const int why = errno;
    close(fds[0]);
    close(fds[1]);
    result.outcome = stopped() ? ChildOutcome::Stopped : ChildOutcome::CannotStart;
    if (result.outcome == ChildOutcome::CannotStart) result.text = std::strerror(why);
    return result;
  }
  close(fds[1]);

  std::vector<std::uint8_t>& answer = result.answer;
  bool tooLarge = false, stop = false, overtime = false;
  std::vector<std::uint8_t> chunk(1 << 16);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.wallSeconds);
  for (;;) {
    if (stopped()) {  // nobody waits for the answer any more
      stop = true;
      kill(pid, SIGKILL);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      overtime = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd ready{fds[0], POLLIN, 0};
    const int r = poll(&ready, 1, kWaitStepMs);
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) {
      if (wait.waiting) wait.waiting();
      continue;
    }
    const ssize_t n = ::read(fds[0], chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (answer.size() + static_cast<std::size_t>(n) > limits.maxAnswer + 1) {  // + the status byte
      tooLarge = true;
      kill(pid, SIGKILL);
      break;
    }
    answer.insert(answer.end(), chunk.begin(), chunk.begin() + n);
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }

  if (stop) {
    answer.clear();
    result.outcome = ChildOutcome::Stopped;
  } else if (tooLarge) {
    answer.clear();
    result.outcome = ChildOutcome::AnswerTooLarge;
  } else if (overtime) {
    answer.clear();
    result.outcome = ChildOutcome::TookTooLong;
  } else if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    answer.clear();
    result.outcome = sig == SIGXCPU || sig == SIGKILL ? ChildOutcome::TookTooLong : ChildOutcome::Crashed;
    if (result.outcome == ChildOutcome::Crashed) result.text = strsignal(sig);
  } else if (answer.empty()) {
    result.outcome = ChildOutcome::Crashed;  // ended without a word
  } else {
    const std::uint8_t kind = answer.front();
    answer.erase(answer.begin());
    if (kind == kAnswered) {
      result.outcome = ChildOutcome::Answered;
    } else {
      result.outcome = kind == kOutOfMemory ? ChildOutcome::OutOfMemory : ChildOutcome::WorkFailed;
      result.text.assign(answer.begin(), answer.end());
      answer.clear();
    }
  }
  return result;
}

void growChildMemory(std::uint64_t bytes) {
  rlimit limit{};
  if (getrlimit(kMemoryResource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  limit.rlim_cur = limit.rlim_cur + std::min<rlim_t>(bytes, limit.rlim_max - limit.rlim_cur);
  setrlimit(kMemoryResource, &limit);
}

std::string modelReaderFailureText(const ChildResult& result, const std::string& tooLarge) {
  switch (result.outcome) {
    case ChildOutcome::Answered: return {};
    case ChildOutcome::WorkFailed: return result.text;
    case ChildOutcome::OutOfMemory: return "the model needs more memory than the reader may use";
    case ChildOutcome::CannotStart: return "cannot start the model reader: " + result.text;
    case ChildOutcome::AnswerTooLarge: return tooLarge;
    case ChildOutcome::TookTooLong: return "reading the model took too long";
    case ChildOutcome::Stopped: return "the load was stopped";
    case ChildOutcome::Crashed:
      return result.text.empty() ? "the model reader failed on this file"
                                 : "the model reader failed on this file (" + result.text + ")";
  }
  return {};
}

}  // namespace zen::core
