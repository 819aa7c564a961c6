#pragma once
// Benchmark data: about half text and half machine code, taken from the
// licence texts and programs every Debian system carries (in a fixed order),
// topped up with generated text where a system has too few.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zen::bench {

std::vector<std::uint8_t> mixedCorpus(std::size_t bytes);

}  // namespace zen::bench
