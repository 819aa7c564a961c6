#pragma once
// How many processors this process may run on: a worker per core means per
// core the process was given (taskset, a container's CPU set), not per core
// the machine has.

namespace zen::core {

// At least 1.
unsigned usableCores();

}  // namespace zen::core
