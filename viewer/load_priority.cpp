/*
 * Raises the calling thread's niceness by kLoadNiceness, capped at 19.
 */
#include "viewer/load_priority.h"

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>

namespace zen::viewer {

void lowerLoadPriority() {
  // getpriority can return -1 on success, so only errno tells a failure.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, 0);  // this thread's, on Linux
  if (errno == 0) setpriority(PRIO_PROCESS, 0, std::min(nice + kLoadNiceness, 19));
}

}  // namespace zen::viewer
