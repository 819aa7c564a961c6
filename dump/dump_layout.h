#pragma once
// Page arithmetic of the binary dump: a file is shown 256 bytes (one page) at
// a time, and the report pane's scroll bar position is the page number.
//
// Every page of a file of any length can be reached: the scroll maximum is
// the number of the last page, partial or not, and offsets are 64-bit, so a
// file past 4 GiB reaches its last byte. Only a file of more than 2^31 pages
// (512 GiB) meets the limit of the bar's int position; its maximum is then
// INT_MAX and the bytes after that page stay out of reach.

#include <climits>
#include <cstdint>

namespace zen::dump {

inline constexpr std::uint64_t kPageSize = 256;
inline constexpr int kLinesPerPage = 16;
inline constexpr int kBytesPerLine = 16;

// Pages a file of `length` bytes fills, the last partial one included.
constexpr std::uint64_t pageCount(std::uint64_t length) { return length / kPageSize + (length % kPageSize != 0); }

// The scroll bar's maximum: the number of the last page, 0 for an empty file.
constexpr int scrollMaximum(std::uint64_t length) {
  const std::uint64_t pages = pageCount(length);
  if (pages == 0) return 0;
  return pages - 1 > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(pages - 1);
}

// Where page `page` starts in the file (a negative page counts as page 0).
constexpr std::uint64_t pageOffset(int page) { return page > 0 ? static_cast<std::uint64_t>(page) * kPageSize : 0; }

// How many bytes of the page at `offset` lie inside a file of `length` bytes.
constexpr std::uint64_t bytesOnPage(std::uint64_t offset, std::uint64_t length) {
  return offset >= length ? 0 : (length - offset < kPageSize ? length - offset : kPageSize);
}

}  // namespace zen::dump
