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
  std::uint64_t extraMemory = 1u << 30;  // memory beyond what the process maps when the child starts
  std::size_t maxAnswer = 256u << 20;    // a longer answer kills the child
};

enum class ChildOutcome {
  Answered,        // the work succeeded; `answer` holds its bytes
  WorkFailed,      // the work said why (`text`)
  OutOfMemory,     // the work ran into the memory limit
  CannotStart,     // no pipe or no process (`text`: the system's reason)
  AnswerTooLarge,  // the answer passed maxAnswer
  TookTooLong,     // killed by the CPU limit
  Crashed,         // ended by another signal (`text`: its name) or without an answer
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

// Forks, runs `work` in the child under `limits`, and waits for its answer.
// `waiting`, when given, is called about every 20 ms while none comes (a
// window keeps itself painted); it runs in the calling thread.
ChildResult runInLimitedChild(const ChildWork& work, const ChildLimits& limits,
                              const std::function<void()>& waiting = {});

// What a model reader run this way says when it gave no model: the texts
// the viewer and the converter show. `tooLarge` is the caller's text for
// AnswerTooLarge. Empty for Answered.
std::string modelReaderFailureText(const ChildResult& result, const std::string& tooLarge);

}  // namespace zen::core
