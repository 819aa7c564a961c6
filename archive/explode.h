#pragma once
// Decoder of the DCL "implode" stream: the compression of the game's
// PAK members. Binary (uncoded-literal) streams with 1, 2 or 4 KiB
// dictionaries are decoded; coded-literal streams are refused.
//
// Errors are values: a refused header leaves the decoder in the Failed state
// with an ExplodeError; a stream that simply runs out ends in EndOfInput with
// the bytes produced so far.
//
// Format notes
// - Byte 0 is the literal mode (0 binary, 1 coded), byte 1 the dictionary
//   size code k (4, 5, 6: 64 << k bytes). A bit stream follows, each byte
//   read from its lowest bit up; an n-bit number is read the same way, its
//   first bit being its bit 0.
// - Element: flag bit 0 = literal (8 bits), 1 = match: a length code plus
//   extra bits (length 2..518, 519 = end mark), then a distance code plus d
//   low bits (d = 2 for length 2, else k). The copy starts distance + 1 bytes
//   back and may overlap what it writes (a run).
// - The length and distance codes are fixed (implode_codes.h); the decoder
//   looks them up by the next 7 or 8 bits in stream order.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "archive/byte_stream.h"

namespace zen::archive {

enum class ExplodeError {
  None,
  GetCountExceeded,  // a caller asked Get for more than 31 bits
  CodedLiterals,     // header byte 0 is 1
  BadHeader,         // header byte 0 is neither 0 nor 1, or missing
  BadDictionaryByte  // header byte 1 is not 4, 5 or 6, or missing
};

// The message arcex prints for an error, without the line break.
std::string_view explodeErrorMessage(ExplodeError error);

// Bits of an implode stream, lowest bit of each byte first. Bytes come from
// the source in blocks, so the source may be read ahead of the last bit used.
class tcBitstream {
 public:
  static constexpr std::int32_t kEndOfInput = -1;

  explicit tcBitstream(ByteStream& source);

  // Where the stream stands: the bytes taken from the source so far, and the
  // bits of them loaded but not yet used.
  struct Position {
    std::uint64_t sourceBytes = 0;
    std::uint64_t bits = 0;
    unsigned count = 0;
  };
  Position position() const {
    return {m_taken - static_cast<std::uint64_t>(m_end - m_next), m_bits, m_count};
  }
  // Goes on from `at`, reading `source`, which starts at byte `at.sourceBytes`
  // of the stream the position was taken in.
  tcBitstream(ByteStream& source, const Position& at);

  // The next n bits (n <= 31) as a number whose bit 0 is the first bit read,
  // or kEndOfInput when the source runs out first (or n > 31, see error()).
  std::int32_t Get(unsigned n);
  ExplodeError error() const { return m_error; }

 private:
  friend class tcExploder;  // decodes codes by looking ahead, and keeps the bit buffer in registers

  // Make n <= 56 bits visible (false when the source runs out first; the
  // missing bits then read as 0), look at them, consume them.
  bool ensure(unsigned n) { return m_count >= n || refill(n); }
  std::uint32_t peek(unsigned n) const { return static_cast<std::uint32_t>(m_bits & ((1ull << n) - 1)); }
  void drop(unsigned n) {
    m_bits >>= n;
    m_count -= n;
  }
  bool refill(unsigned n);

  static constexpr std::size_t kBlock = 64 * 1024;
  ByteStream& m_source;
  std::unique_ptr<std::uint8_t[]> m_block;
  const std::uint8_t* m_next = nullptr;
  const std::uint8_t* m_end = nullptr;
  std::uint64_t m_taken = 0;  // bytes read from the source into blocks
  std::uint64_t m_bits = 0;  // unread bits, next bit lowest
  unsigned m_count = 0;      // how many of m_bits are valid
  ExplodeError m_error = ExplodeError::None;
};

class tcExploder {
 public:
  enum class Kind { Literal, Match, EndMark, EndOfInput };
  struct Token {
    Kind kind = Kind::EndOfInput;
    std::uint8_t literal = 0;
    std::uint32_t length = 0;    // 2..518 for a match, 519 for the end mark
    std::uint32_t distance = 0;  // the copy starts distance + 1 bytes back
  };
  enum class State { Running, EndMark, EndOfInput, Failed };

  // Reads and checks the two header bytes.
  explicit tcExploder(tcBitstream& bitstream);

  // Everything a decoder knows between two Explode calls, so that another
  // can go on from there: a restart point inside a long stream.
  struct Snapshot;
  Snapshot snapshot() const;
  // Goes on where `from` was taken, reading `bitstream`, which goes on from
  // the bit stream's position taken at the same moment.
  tcExploder(tcBitstream& bitstream, const Snapshot& from);

  // Decodes up to `limit` more bytes into `out`; `outCount` gets how many.
  // Can be called again to go on where the last call stopped (a match cut by
  // the limit is finished first). Produces nothing once the state is not Running.
  // All of out[0, limit) is scratch: matches and runs of literals are written
  // in whole steps, so bytes past `outCount` may be overwritten. A caller that
  // keeps earlier output after `out` must decode into a block of its own.
  void Explode(std::uint8_t* out, std::size_t& outCount, std::size_t limit);

  Token NextToken();
  // 2..519, or tcBitstream::kEndOfInput.
  std::int32_t LengthCode();
  // (symbol << k) + k low bits, or tcBitstream::kEndOfInput.
  std::int32_t DistanceCode(unsigned k);

  State state() const { return m_state; }
  ExplodeError error() const { return m_error; }
  std::uint32_t dictionarySize() const { return m_dictionarySize; }
  // A match reached back before the first byte of the stream (the format
  // calls such streams invalid; the bytes copied from there read as 0).
  bool copiedFromBeforeStart() const { return m_copiedFromBeforeStart; }

 private:
  void fail(ExplodeError error);
  void copyMatch(std::uint8_t* out, std::size_t& outCount, std::size_t limit);
  void decodeFast(std::uint8_t* out, std::size_t& outCount, std::size_t limit);
  void keepHistory(const std::uint8_t* out, std::size_t outCount);

  tcBitstream& m_bitstream;
  std::uint8_t m_dictionaryBits = 0;
  std::uint32_t m_dictionarySize = 0;
  std::uint64_t m_position = 0;      // bytes produced before the current Explode call
  bool m_copiedFromBeforeStart = false;
  std::uint32_t m_copyDistance = 0;  // bytes back of the match being copied
  std::uint32_t m_copyLeft = 0;      // bytes of it still to copy
  State m_state = State::Running;
  ExplodeError m_error = ExplodeError::None;
  // The last bytes before the current Explode call, circular; only the first
  // dictionary-size bytes are used. Within a call, matches copy from the
  // caller's buffer where they can.
  std::uint8_t m_window[4096] = {};
};

struct tcExploder::Snapshot {
  std::uint8_t dictionaryBits = 0;
  std::uint32_t dictionarySize = 0;
  std::uint64_t position = 0;
  bool copiedFromBeforeStart = false;
  std::uint32_t copyDistance = 0, copyLeft = 0;
  State state = State::Running;
  ExplodeError error = ExplodeError::None;
  std::uint8_t window[4096] = {};
};

struct ExplodeResult {
  std::uint64_t produced = 0;
  tcExploder::State state = tcExploder::State::Failed;
  ExplodeError error = ExplodeError::None;
  bool sinkStopped = false;  // the sink refused a block
  bool copiedFromBeforeStart = false;  // see tcExploder::copiedFromBeforeStart
};

// Decodes a whole stream into `sink` in blocks, producing at most `limit`
// bytes; memory stays the same whatever the size. A sink that returns false
// stops decoding (a write failure). The header is checked before the first
// call to the sink.
ExplodeResult explodeStream(ByteStream& source, std::uint64_t limit,
                            const std::function<bool(std::span<const std::uint8_t>)>& sink);

}  // namespace zen::archive
