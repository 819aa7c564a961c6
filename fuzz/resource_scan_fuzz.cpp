// Any bytes as unknown data scanned for resources: every hit lies inside the
// data, in order, with a known class, and its bytes to take stay inside it;
// small blocks put headers across block boundaries.

#include <cstdlib>

#include "convert/resource_scan.h"
#include "core/resource_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zen::core::MemorySource source({data, size});
  const std::size_t blockSize = size > 0 ? 8 + data[0] % 64 : 8;
  const zen::convert::ResourceScan scan = zen::convert::scanForResources(source, {}, blockSize);
  std::uint64_t last = 0;
  for (std::size_t i = 0; i < scan.hits.size(); ++i) {
    const zen::convert::ResourceHit& hit = scan.hits[i];
    if (hit.offset + zen::core::kResourceHeaderSize > size || (i > 0 && hit.offset <= last)) std::abort();
    if (!zen::core::findClass(hit.classId)) std::abort();
    const std::uint64_t next = i + 1 < scan.hits.size() ? scan.hits[i + 1].offset : size;
    if (hit.offset + zen::convert::bytesToTake(hit, next, size) > size) std::abort();
    last = hit.offset;
  }
  // The same hits whatever the block size.
  zen::core::MemorySource again({data, size});
  if (zen::convert::scanForResources(again).hits != scan.hits) std::abort();
  return 0;
}
