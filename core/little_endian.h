/*
 * Packs and unpacks 16- and 32-bit unsigned integers low byte first: the read and write functions
 * work in place at a pointer the caller has made room for, and the put functions append to a
 * vector.
 */
#pragma once
// Little-endian numbers, as every game file stores them.

#include <cstdint>
#include <string>
#include <vector>

namespace zen::core {

inline std::uint16_t readU16le(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t readU32le(const std::uint8_t* p) {
  // Each byte is widened to 32 bits before shifting, so a top byte of 0x80 or more never shifts
  // into a signed int's sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Writes in place, at `p`, which has room for the 2 or 4 bytes.
inline void writeU16le(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void writeU32le(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void putU16le(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void putU32le(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Low byte first: 0x12345678 appends 78 56 34 12.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void putBytes(std::vector<std::uint8_t>& out, const std::string& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace zen::core
