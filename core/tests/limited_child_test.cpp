// Work run in a limited child: its answer comes back whole, and whatever
// goes wrong in it (an error, an exception, a crash, a runaway answer or
// allocation, an endless loop) becomes an outcome of the caller's.

#include "core/limited_child.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <thread>

#include "core/sanitizer.h"

namespace zen::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(LimitedChild, TheAnswerComesBackWhole) {
  Bytes big(300000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  const ChildResult r = runInLimitedChild([&](Bytes& answer, std::string&) { return answer = big, true; }, {});
  EXPECT_EQ(r.outcome, ChildOutcome::Answered);
  EXPECT_EQ(r.answer, big) << "longer than a pipe's buffer, and longer than one read";
  EXPECT_EQ(modelReaderFailureText(r, "too large"), "");

  // An answer of exactly the cap is taken; one byte more is not.
  ChildLimits cap;
  cap.maxAnswer = big.size();
  EXPECT_EQ(runInLimitedChild([&](Bytes& answer, std::string&) { return answer = big, true; }, cap).answer, big);
  cap.maxAnswer = big.size() - 1;
  EXPECT_EQ(runInLimitedChild([&](Bytes& answer, std::string&) { return answer = big, true; }, cap).outcome,
            ChildOutcome::AnswerTooLarge);
}

TEST(LimitedChild, EveryFailureBecomesAnOutcomeAndItsText) {
  ChildLimits small;
  small.maxAnswer = 1000;
  small.extraMemory = 64u << 20;
  struct Case {
    const char* what;
    ChildWork work;
    ChildOutcome outcome;
    std::string text;
  };
  const std::vector<Case> cases{
      {"an error", [](Bytes&, std::string& e) { return e = "no such thing", false; }, ChildOutcome::WorkFailed,
       "no such thing"},
      {"an exception", [](Bytes&, std::string&) -> bool { throw std::runtime_error("thrown"); },
       ChildOutcome::WorkFailed, "thrown"},
      {"bad_alloc", [](Bytes&, std::string&) -> bool { throw std::bad_alloc(); }, ChildOutcome::OutOfMemory,
       "the model needs more memory than the reader may use"},
      {"an allocation past the limit",
       [](Bytes& a, std::string&) { return a.resize(std::size_t{1} << 31), true; }, ChildOutcome::OutOfMemory,
       "the model needs more memory than the reader may use"},
      {"a crash", [](Bytes&, std::string&) -> bool { std::abort(); }, ChildOutcome::Crashed,
       std::string("the model reader failed on this file (") + strsignal(SIGABRT) + ")"},
      {"an exit without a word", [](Bytes&, std::string&) -> bool { _exit(0); }, ChildOutcome::Crashed,
       "the model reader failed on this file"},
      {"a runaway answer", [](Bytes& a, std::string&) { return a.assign(5000, 1), true; },
       ChildOutcome::AnswerTooLarge, "too large"},
  };
  for (const Case& c : cases) {
    // The sanitizer's allocator ends the process itself when the limit stops it.
    if (kAddressSanitizer && std::string(c.what) == "an allocation past the limit") continue;
    const ChildResult r = runInLimitedChild(c.work, small);
    EXPECT_EQ(r.outcome, c.outcome) << c.what;
    EXPECT_EQ(modelReaderFailureText(r, "too large"), c.text) << c.what;
    EXPECT_TRUE(r.answer.empty()) << c.what;
  }
}

TEST(LimitedChild, TheWorkMayGrowItsMemoryUpToTheCeiling) {
  // A reader grants itself memory for a large file: the grant must lift the
  // hard limit too, or the child stays at its first allowance.
  ChildLimits limits;
  limits.extraMemory = 32u << 20;
  limits.memoryCeiling = 512u << 20;
  const auto touch128MiB = [](Bytes& answer) {
    std::vector<std::uint8_t> block(std::size_t{128} << 20, 1);  // written, so really mapped
    answer.assign(block.end() - 3, block.end());
  };
  const ChildResult grown = runInLimitedChild(
      [&](Bytes& answer, std::string&) {
        growChildMemory(256u << 20);
        touch128MiB(answer);
        return true;
      },
      limits);
  EXPECT_EQ(grown.outcome, ChildOutcome::Answered) << grown.text;
  EXPECT_EQ(grown.answer, Bytes(3, 1));

  // Without the grant the same work is over the limit (the sanitizer's
  // allocator ends the process itself there).
  if (kAddressSanitizer) return;
  const ChildResult kept =
      runInLimitedChild([&](Bytes& answer, std::string&) { return touch128MiB(answer), true; }, limits);
  EXPECT_EQ(kept.outcome, ChildOutcome::OutOfMemory);
}

TEST(LimitedChild, AnEndlessLoopIsStoppedByTheCpuLimitWhileTheCallerWaits) {
  ChildLimits limits;
  limits.cpuSeconds = 1;
  // A loop that ignores the limit's warning signal is killed (SIGKILL) at
  // the hard limit: that too took too long, and is no crash.
  for (const bool ignoresTheWarning : {false, true}) {
    SCOPED_TRACE(ignoresTheWarning ? "SIGXCPU ignored" : "SIGXCPU");
    int waits = 0;
    ChildWait wait;
    wait.waiting = [&] { ++waits; };
    const ChildResult r = runInLimitedChild(
        [ignoresTheWarning](Bytes&, std::string&) {
          if (ignoresTheWarning) std::signal(SIGXCPU, SIG_IGN);
          volatile bool forever = true;
          while (forever) {
          }
          return true;
        },
        limits, wait);
    EXPECT_EQ(r.outcome, ChildOutcome::TookTooLong);
    EXPECT_EQ(modelReaderFailureText(r, ""), "reading the model took too long");
    EXPECT_GE(waits, 10) << "the caller was called back while the child ran";
  }
}

TEST(LimitedChild, TheCallerMayStopWaitingAndChooseWhereToFork) {
  int forks = 0, asks = 0;
  ChildWait wait;
  wait.forkWhereSafe = [&](const std::function<int()>& fork) { return ++forks, fork(); };
  wait.stopRequested = [&] { return ++asks > 3; };
  const auto start = std::chrono::steady_clock::now();
  ChildResult r = runInLimitedChild(
      [](Bytes&, std::string&) {
        std::this_thread::sleep_for(std::chrono::seconds(30));
        return true;
      },
      {}, wait);
  EXPECT_EQ(r.outcome, ChildOutcome::Stopped);
  EXPECT_EQ(modelReaderFailureText(r, ""), "the load was stopped");
  EXPECT_EQ(forks, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the sleeping child was killed";

  // A stop before the fork: nothing starts.
  wait.forkWhereSafe = [](const std::function<int()>&) { return -1; };
  wait.stopRequested = [] { return true; };
  r = runInLimitedChild([](Bytes&, std::string&) { return true; }, {}, wait);
  EXPECT_EQ(r.outcome, ChildOutcome::Stopped);
}

}  // namespace
}  // namespace zen::core
