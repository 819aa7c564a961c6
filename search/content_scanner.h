#pragma once
// Finds the first place of a run of bytes in a stream that arrives in blocks
// (a decoded member, a file read piece by piece), holding only the last
// pattern-length-minus-one bytes of the blocks before: a match that spans
// two blocks is found as well as one inside a block.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zen::search {

class ContentScanner {
 public:
  // `pattern` must stay alive as long as the scanner; not empty.
  explicit ContentScanner(std::span<const std::uint8_t> pattern) : m_pattern(pattern) {}

  // Looks at the next block; true once the pattern has been found (later
  // blocks are then not looked at).
  bool feed(std::span<const std::uint8_t> block);
  // Where the first match starts, counted from the stream's first byte.
  std::optional<std::uint64_t> found() const { return m_found; }

 private:
  std::span<const std::uint8_t> m_pattern;
  std::vector<std::uint8_t> m_tail;  // the stream's last bytes, fewer than the pattern's
  std::uint64_t m_consumed = 0;      // bytes of the stream seen
  std::optional<std::uint64_t> m_found;
};

}  // namespace zen::search
