#pragma once
// A second decoder of implode streams for the tests, as plain as the format:
// bit by bit, each code matched against the published tables written out
// here as strings of bits in stream order (not taken from the codec's own
// tables), every copy byte by byte. Slow, and meant to be obviously right.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zen::archive::reference {

struct Code {
  const char* bits;  // in the order they are read
  unsigned base;
  unsigned extra;
};

// Length symbols 0..15.
inline const Code kLengths[] = {
    {"11", 3, 0},      {"101", 2, 0},     {"100", 4, 0},     {"011", 5, 0},       {"0101", 6, 0},      {"0100", 7, 0},
    {"0011", 8, 0},    {"00101", 9, 0},   {"00100", 10, 1},  {"00011", 12, 2},    {"00010", 16, 3},    {"000011", 24, 4},
    {"000010", 40, 5}, {"000001", 72, 6}, {"0000001", 136, 7}, {"0000000", 264, 8},
};

// Distance symbols 0..63: within a code length each next symbol's code is
// the previous one's minus one.
inline std::vector<std::string> distanceCodes() {
  struct Run {
    unsigned count, length;
    const char* first;
  };
  const Run runs[] = {{1, 2, "11"}, {2, 4, "1011"}, {4, 5, "10011"}, {15, 6, "011111"}, {26, 7, "0100001"}, {16, 8, "00001111"}};
  std::vector<std::string> codes;
  for (const Run& run : runs) {
    const unsigned first = static_cast<unsigned>(std::stoul(run.first, nullptr, 2));
    for (unsigned i = 0; i < run.count; ++i) {
      std::string bits;
      for (unsigned b = run.length; b-- > 0;) bits += ((first - i) >> b) & 1 ? '1' : '0';
      codes.push_back(bits);
    }
  }
  return codes;
}

// The bytes of a whole stream that ends with its end mark; nothing when the
// stream is refused, runs out first, or copies from before its first byte.
inline std::optional<std::vector<std::uint8_t>> explode(std::span<const std::uint8_t> stream) {
  if (stream.size() < 2 || stream[0] != 0 || stream[1] < 4 || stream[1] > 6) return std::nullopt;
  const unsigned k = stream[1];
  std::size_t bit = 16;
  auto next = [&]() -> int {
    if (bit >= stream.size() * 8) return -1;
    const int b = (stream[bit / 8] >> (bit % 8)) & 1;
    ++bit;
    return b;
  };
  auto number = [&](unsigned n) -> long {
    long value = 0;
    for (unsigned i = 0; i < n; ++i) {
      const int b = next();
      if (b < 0) return -1;
      value |= static_cast<long>(b) << i;
    }
    return value;
  };
  // The index of the code the next bits spell, or -1.
  auto symbol = [&](const std::vector<std::string>& codes) -> int {
    std::string read;
    while (read.size() < 8) {
      const int b = next();
      if (b < 0) return -1;
      read += b ? '1' : '0';
      for (std::size_t s = 0; s < codes.size(); ++s)
        if (codes[s] == read) return static_cast<int>(s);
    }
    return -1;
  };
  std::vector<std::string> lengthCodes;
  for (const Code& c : kLengths) lengthCodes.push_back(c.bits);
  const std::vector<std::string> distances = distanceCodes();

  std::vector<std::uint8_t> out;
  for (;;) {
    const int flag = next();
    if (flag < 0) return std::nullopt;
    if (flag == 0) {
      const long byte = number(8);
      if (byte < 0) return std::nullopt;
      out.push_back(static_cast<std::uint8_t>(byte));
      continue;
    }
    const int s = symbol(lengthCodes);
    if (s < 0) return std::nullopt;
    const long extra = number(kLengths[s].extra);
    if (extra < 0) return std::nullopt;
    const unsigned length = kLengths[s].base + static_cast<unsigned>(extra);
    if (length == 519) return out;
    const int d = symbol(distances);
    const unsigned low = length == 2 ? 2 : k;
    const long lowBits = number(low);
    if (d < 0 || lowBits < 0) return std::nullopt;
    const std::size_t back = ((static_cast<std::size_t>(d) << low) | static_cast<std::size_t>(lowBits)) + 1;
    if (back > out.size()) return std::nullopt;
    for (unsigned i = 0; i < length; ++i) out.push_back(out[out.size() - back]);
  }
}

}  // namespace zen::archive::reference
