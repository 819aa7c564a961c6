#pragma once
// A hint for big buffers that are new memory filled once, front to back:
// where the system offers huge pages on request, ask for them before the
// first write, so that filling takes a few page faults instead of thousands.
// Only a hint; nothing changes where the system does not offer it.

#include <cstddef>

namespace zen::core {

void adviseFillOnce(void* data, std::size_t bytes);

}  // namespace zen::core
