#pragma once
// The best of several timed runs: the one least disturbed by the rest of
// the machine.

#include <algorithm>
#include <chrono>

namespace zen::bench {

// The shortest of `runs` runs of `run`, in milliseconds; -1 when a run fails
// (returns false).
template <class Run>
double bestMilliseconds(int runs, Run run) {
  using Clock = std::chrono::steady_clock;
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    if (!run()) return -1;
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace zen::bench
