#pragma once
// Reading numbers out of a file's bytes where the file may end early: every
// read past the end of the data gives zeros, so a short or damaged file can
// never make a reader look outside its buffer.

#include <cstddef>
#include <cstdint>
#include <span>

namespace zen::core {

// The byte at `offset`, or 0 past the end of `data`.
inline std::uint8_t byteAt(std::span<const std::uint8_t> data, std::uint64_t offset) {
  return offset < data.size() ? data[static_cast<std::size_t>(offset)] : 0;
}

// The little-endian u32 at `offset`; the bytes past the end of `data` count as 0.
inline std::uint32_t u32At(std::span<const std::uint8_t> data, std::uint64_t offset) {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(byteAt(data, offset + i)) << (8 * i);
  return value;
}

// The part of `data` from `offset` on, at most `length` bytes: shorter (or
// empty) when the data ends first.
inline std::span<const std::uint8_t> bytesAt(std::span<const std::uint8_t> data, std::uint64_t offset,
                                             std::uint64_t length) {
  if (offset >= data.size()) return {};
  const std::uint64_t available = data.size() - offset;
  return data.subspan(static_cast<std::size_t>(offset),
                      static_cast<std::size_t>(length < available ? length : available));
}

}  // namespace zen::core
