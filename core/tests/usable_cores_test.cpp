#include "core/usable_cores.h"

#include <gtest/gtest.h>
#include <sched.h>


namespace zen::core {
namespace {

// The count follows the processors this thread may run on, as taskset or a
// container's CPU set leave them, not the machine's.
TEST(UsableCores, FollowsTheProcessorsAThreadMayRunOn) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(usableCores(), static_cast<unsigned>(CPU_COUNT(&all)));

  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned held = usableCores();
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(held, 1u);
}

}  // namespace
}  // namespace zen::core
