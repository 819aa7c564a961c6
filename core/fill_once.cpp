/*
 * On Linux, asks for huge pages on the buffer's aligned middle; elsewhere it does nothing.
 */
#include "core/fill_once.h"

#include <sys/mman.h>

#include <cstdint>

namespace zen::core {

void adviseFillOnce(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // Example: start 0x1000 with 5 MiB gives begin 2 MiB and end 4 MiB. A buffer holding no whole
  // aligned page gets no call.
  const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a hint only
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace zen::core
