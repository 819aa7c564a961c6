#include "core/limited_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// Limits the child to what it maps now plus `extra`. The address space is
// the tighter measure; the sanitizer's shadow memory needs more of it than
// any limit allows, so under the sanitizer the data segment (which counts
// every private writable mapping) is limited instead.
void limitMemory(std::uint64_t extra) {
  if (!kAddressSanitizer) {
    const rlim_t memory = mappedBytes() + extra;
    rlimit as{memory, memory};
    setrlimit(RLIMIT_AS, &as);
  } else if (const rlim_t data = dataBytes(); data != RLIM_INFINITY) {
    rlimit limit{data + extra, data + extra};
    setrlimit(RLIMIT_DATA, &limit);
  }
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
// program's exit handlers.
[[noreturn]] void runChild(const ChildWork& work, const ChildLimits& limits, int fd) {
  rlimit cpu{limits.cpuSeconds, limits.cpuSeconds + 5};
  setrlimit(RLIMIT_CPU, &cpu);
  limitMemory(limits.extraMemory);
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
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      runChild(work, limits, fds[1]);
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
  bool tooLarge = false, stop = false;
  std::vector<std::uint8_t> chunk(1 << 16);
  const bool polling = wait.waiting || wait.stopRequested;
  for (;;) {
    if (stopped()) {  // nobody waits for the answer any more
      stop = true;
      kill(pid, SIGKILL);
      break;
    }
    if (polling) {
      pollfd ready{fds[0], POLLIN, 0};
      const int r = poll(&ready, 1, kWaitStepMs);
      if (r < 0 && errno != EINTR) break;
      if (r <= 0) {
        if (wait.waiting) wait.waiting();
        continue;
      }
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
