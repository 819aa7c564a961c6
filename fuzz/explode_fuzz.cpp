// Any bytes as an implode stream: the decoder ends, within its limit. The
// limit is small: long runs would otherwise make each input decode a
// megabyte, and the fuzzer would crawl.

#include <cstdlib>

#include "archive/explode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zen::archive::MemoryStream stream({data, size});
  constexpr std::uint64_t kLimit = 1 << 16;
  std::uint64_t produced = 0;
  const auto result = zen::archive::explodeStream(stream, kLimit, [&](auto block) {
    produced += block.size();
    return true;
  });
  if (produced > kLimit || produced != result.produced) std::abort();
  return 0;
}
