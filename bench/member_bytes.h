#pragma once
// The bytes of a benchmark archive's members: they implode to about a third,
// as the game's data does, so decoding costs what it costs on real members.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zen::bench {

// Short repeats over a slow drift; the same bytes for every size's prefix.
inline std::vector<std::uint8_t> memberBytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245 + 12345;
    bytes[i] = static_cast<std::uint8_t>((state >> 16) % 4 == 0 ? state >> 24 : "ZENTHAR"[i % 7]);
  }
  return bytes;
}

}  // namespace zen::bench
