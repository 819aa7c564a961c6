#pragma once
// Runs a piece of work in a child process under limits, so that a crash, a
// hang or a runaway allocation in code that reads outside files through a
// third-party library (the model readers) costs the caller an error text,
// never the program or the machine. The child answers through a pipe with
// a status byte and then its result or the reason it failed; the parent
// takes at most `maxAnswer` bytes of it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zen::core {

struct ChildLimits {
  unsigned cpuSeconds = 60;              // then SIGXCPU, and SIGKILL 5 s later
  unsigned wallSeconds = 120;            // then SIGKILL, blocked or not (a FIFO, a dead network share)
  std::uint64_t extraMemory = 1u << 30;  // memory beyond what the process maps when the child starts
  std::uint64_t memoryCeiling = 0;       // how far growChildMemory may raise extraMemory (0: not at all)
  std::size_t maxAnswer = 256u << 20;    // a longer answer kills the child
};

enum class ChildOutcome {
  Answered,        // the work succeeded; `answer` holds its bytes
  WorkFailed,      // the work said why (`text`)
  OutOfMemory,     // the work ran into the memory limit
  CannotStart,     // no pipe or no process (`text`: the system's reason)
  AnswerTooLarge,  // the answer passed maxAnswer
  TookTooLong,     // killed by the CPU or the wall-clock limit
  Crashed,         // ended by another signal (`text`: its name) or without an answer
  Stopped,         // the caller stopped waiting (ChildWait::stopRequested)
};

struct ChildResult {
  ChildOutcome outcome = ChildOutcome::Crashed;
  std::vector<std::uint8_t> answer;
  std::string text;
};

// Runs in the child: fills `answer` and returns true, or returns false with
// `error` set. A std::bad_alloc becomes OutOfMemory, any other exception
// WorkFailed with its text.
using ChildWork = std::function<bool(std::vector<std::uint8_t>& answer, std::string& error)>;

// How the caller waits; every part is optional, and each runs in the calling
// thread.
struct ChildWait {
  // Called about every 20 ms while no answer has come (a window keeps
  // itself painted).
  std::function<void()> waiting;
  // Asked as often: true kills the child, and the outcome is Stopped.
  std::function<bool()> stopRequested;
  // Runs `fork` where forking is safe and returns its result, or -1 when it
  // did not run it (a window runs it on its own thread while the loading
  // thread waits, so that no thread is inside an allocator at the fork).
  std::function<int(const std::function<int()>& fork)> forkWhereSafe;
};

// Forks, runs `work` in the child under `limits`, and waits for its answer.
ChildResult runInLimitedChild(const ChildWork& work, const ChildLimits& limits, const ChildWait& wait = {});

// For the work in the child: lets it use `bytes` more memory, up to the
// limits' memoryCeiling (a reader grants itself memory for each file it
// opens, in proportion to the file's size).
void growChildMemory(std::uint64_t bytes);

// What a model reader run this way says when it gave no model: the texts
// the viewer and the converter show. `tooLarge` is the caller's text for
// AnswerTooLarge. Empty for Answered.
std::string modelReaderFailureText(const ChildResult& result, const std::string& tooLarge);

}  // namespace zen::core
