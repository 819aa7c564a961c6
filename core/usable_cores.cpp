/*
 * Counts the processors in this thread's affinity mask, falling back to the hardware count, and
 * never answers less than 1.
 */
#include "core/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace zen::core {

unsigned usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());  // 0: the system cannot tell
}

}  // namespace zen::core
