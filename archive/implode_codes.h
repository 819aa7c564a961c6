#pragma once
// The fixed Huffman codes of the DCL implode format, shared by the decoder
// and the encoder.
//
// A code is given as its bits in the order they stand in the stream, read as
// a binary number whose top bit is the first bit of the stream, and its
// length. (Bytes are filled from their lowest bit, so a reader that takes
// bits LSB-first sees the code bit-reversed.)

#include <array>
#include <cstdint>

namespace zen::archive::dcl {

struct CodeBits {
  std::uint8_t value;
  std::uint8_t length;
};

// Length symbols 0..15: code, base length and extra bits (read after the
// code, lowest bit first). Lengths run 2..518; 519 is the end mark.
inline constexpr std::array<CodeBits, 16> kLengthCodes{{
    {0b11, 2}, {0b101, 3}, {0b100, 3}, {0b011, 3}, {0b0101, 4}, {0b0100, 4}, {0b0011, 4}, {0b00101, 5},
    {0b00100, 5}, {0b00011, 5}, {0b00010, 5}, {0b000011, 6}, {0b000010, 6}, {0b000001, 6}, {0b0000001, 7},
    {0b0000000, 7},
}};
inline constexpr std::array<std::uint16_t, 16> kLengthBase{3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
inline constexpr std::array<std::uint8_t, 16> kLengthExtraBits{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
inline constexpr unsigned kMinMatch = 2;
inline constexpr unsigned kMaxMatch = 518;
inline constexpr unsigned kEndMarkLength = 519;

// Distance symbols 0..63. Within one code length each next symbol's code is
// one less than the previous one's.
constexpr std::array<CodeBits, 64> makeDistanceCodes() {
  struct Run {
    unsigned first, last, length, firstValue;
  };
  constexpr Run runs[] = {{0, 0, 2, 0b11},      {1, 2, 4, 0b1011},      {3, 6, 5, 0b10011},
                          {7, 21, 6, 0b011111}, {22, 47, 7, 0b0100001}, {48, 63, 8, 0b00001111}};
  std::array<CodeBits, 64> codes{};
  for (const Run& run : runs)
    for (unsigned s = run.first; s <= run.last; ++s)
      codes[s] = {static_cast<std::uint8_t>(run.firstValue - (s - run.first)), static_cast<std::uint8_t>(run.length)};
  return codes;
}
inline constexpr std::array<CodeBits, 64> kDistanceCodes = makeDistanceCodes();

// The code's bits in stream order as a number whose bit 0 goes first.
constexpr std::uint32_t streamOrder(CodeBits code) {
  std::uint32_t reversed = 0;
  for (unsigned i = 0; i < code.length; ++i) reversed |= ((code.value >> (code.length - 1 - i)) & 1u) << i;
  return reversed;
}

}  // namespace zen::archive::dcl
