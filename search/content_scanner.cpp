#include "search/content_scanner.h"

#include <string.h>

#include <algorithm>

namespace zen::search {
namespace {

// The first place of `pattern` in `bytes` (glibc's memmem: a two-way search).
std::optional<std::size_t> firstIndex(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> pattern) {
  if (bytes.size() < pattern.size()) return std::nullopt;
  const void* at = ::memmem(bytes.data(), bytes.size(), pattern.data(), pattern.size());
  if (!at) return std::nullopt;
  return static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - bytes.data());
}

}  // namespace

bool ContentScanner::feed(std::span<const std::uint8_t> block) {
  if (m_found) return true;
  const std::size_t keep = m_pattern.size() - 1;
  // A match that starts in the tail ends in this block's first bytes: it
  // comes before any match inside the block.
  if (!m_tail.empty()) {
    std::vector<std::uint8_t> seam(m_tail);
    seam.insert(seam.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(std::min(keep, block.size())));
    if (const auto at = firstIndex(seam, m_pattern); at && *at < m_tail.size()) {
      m_found = m_consumed - m_tail.size() + *at;
      return true;
    }
  }
  if (const auto at = firstIndex(block, m_pattern)) {
    m_found = m_consumed + *at;
    return true;
  }
  m_consumed += block.size();
  if (block.size() >= keep) {
    m_tail.assign(block.end() - static_cast<std::ptrdiff_t>(keep), block.end());
  } else {
    m_tail.insert(m_tail.end(), block.begin(), block.end());
    if (m_tail.size() > keep) m_tail.erase(m_tail.begin(), m_tail.end() - static_cast<std::ptrdiff_t>(keep));
  }
  return false;
}

}  // namespace zen::search
