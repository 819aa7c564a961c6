#include "archive/explode.h"

#include "archive/implode_codes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace zen::archive {

static_assert(std::endian::native == std::endian::little, "the bit reader loads bytes little-endian");

std::size_t MemoryStream::read(std::uint8_t* dst, std::size_t max) {
  const std::size_t n = std::min(max, m_rest.size());
  if (n) std::memcpy(dst, m_rest.data(), n);
  m_rest = m_rest.subspan(n);
  return n;
}

std::string_view explodeErrorMessage(ExplodeError error) {
  switch (error) {
    case ExplodeError::None: return "";
    case ExplodeError::GetCountExceeded: return "Error: tcBitstream Get() count exceeded 31 bits.";
    case ExplodeError::CodedLiterals: return "Error: Variable-length literals are not supported.";
    case ExplodeError::BadHeader: return "Error: Bad header.";
    case ExplodeError::BadDictionaryByte: return "Error: Bad second header byte.";
  }
  return "";
}

namespace {

using namespace dcl;

// Lookup tables indexed by the next `Bits` bits of the stream (first bit read
// = bit 0 of the index): the symbol whose code they start with, and its length.
struct Decoded {
  std::uint8_t symbol;
  std::uint8_t length;
};

template <unsigned Bits, std::size_t N>
constexpr std::array<Decoded, (1u << Bits)> makeDecodeTable(const std::array<CodeBits, N>& codes) {
  std::array<Decoded, (1u << Bits)> table{};
  for (std::size_t s = 0; s < N; ++s) {
    const unsigned len = codes[s].length;
    const std::uint32_t reversed = streamOrder(codes[s]);
    for (unsigned fill = 0; fill < (1u << (Bits - len)); ++fill)
      table[reversed | (fill << len)] = {static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(len)};
  }
  return table;
}
constexpr unsigned kLengthLookupBits = 7;
constexpr unsigned kDistanceLookupBits = 8;
constexpr auto kLengthDecode = makeDecodeTable<kLengthLookupBits>(kLengthCodes);
constexpr auto kDistanceDecode = makeDecodeTable<kDistanceLookupBits>(kDistanceCodes);

// The fast path's length table: indexed by the next 10 bits after the flag,
// the length its code and extra bits give together, and how many bits they
// take (0 when they take more than 10: lengths from 40 on, and the end mark,
// which go through kLengthDecode).
struct WholeLength {
  std::uint16_t length;
  std::uint8_t bits;
};
constexpr unsigned kWholeLengthBits = 10;
constexpr std::array<WholeLength, (1u << kWholeLengthBits)> kWholeLength = [] {
  std::array<WholeLength, (1u << kWholeLengthBits)> table{};
  for (std::uint32_t index = 0; index < table.size(); ++index) {
    const Decoded code = kLengthDecode[index & ((1u << kLengthLookupBits) - 1)];
    const unsigned bits = code.length + kLengthExtraBits[code.symbol];
    if (bits > kWholeLengthBits) continue;
    const unsigned extra = (index >> code.length) & ((1u << kLengthExtraBits[code.symbol]) - 1);
    table[index] = {static_cast<std::uint16_t>(kLengthBase[code.symbol] + extra), static_cast<std::uint8_t>(bits)};
  }
  return table;
}();

constexpr std::int32_t kEndOfInput = tcBitstream::kEndOfInput;

}  // namespace

// ---- Bit reader ---------------------------------------------------------------

tcBitstream::tcBitstream(ByteStream& source) : m_source(source), m_block(new std::uint8_t[kBlock]) {}

tcBitstream::tcBitstream(ByteStream& source, const Position& at)
    : m_source(source), m_block(new std::uint8_t[kBlock]), m_taken(at.sourceBytes), m_bits(at.bits), m_count(at.count) {}

// Makes at least n (<= 56) bits visible, 8 bytes at a time while the block
// has them and byte by byte near its end. False when the source runs out
// first; every remaining bit is visible then.
bool tcBitstream::refill(unsigned n) {
  for (;;) {
    if (m_end - m_next >= 8) {
      std::uint64_t next8;
      std::memcpy(&next8, m_next, 8);
      m_bits |= next8 << m_count;
      m_next += (63 - m_count) >> 3;
      m_count |= 56;
      return true;
    }
    while (m_count < n && m_next < m_end) {
      m_bits |= static_cast<std::uint64_t>(*m_next++) << m_count;
      m_count += 8;
    }
    if (m_count >= n) return true;
    const std::size_t got = m_source.read(m_block.get(), kBlock);
    if (got == 0) return false;
    m_taken += got;
    m_next = m_block.get();
    m_end = m_next + got;
  }
}

std::int32_t tcBitstream::Get(unsigned n) {
  if (n > 31) {
    m_error = ExplodeError::GetCountExceeded;
    return kEndOfInput;
  }
  if (!ensure(n)) return kEndOfInput;
  const std::uint32_t value = peek(n);
  drop(n);
  return static_cast<std::int32_t>(value);
}

// ---- Decoder ------------------------------------------------------------------

tcExploder::tcExploder(tcBitstream& bitstream) : m_bitstream(bitstream) {
  const std::int32_t mode = m_bitstream.Get(8);
  if (mode != 0) {
    fail(mode == 1 ? ExplodeError::CodedLiterals : ExplodeError::BadHeader);
    return;
  }
  const std::int32_t k = m_bitstream.Get(8);
  if (k < 4 || k > 6) {
    fail(ExplodeError::BadDictionaryByte);
    return;
  }
  m_dictionaryBits = static_cast<std::uint8_t>(k);
  m_dictionarySize = 64u << k;
}

tcExploder::Snapshot tcExploder::snapshot() const {
  Snapshot s;
  s.dictionaryBits = m_dictionaryBits;
  s.dictionarySize = m_dictionarySize;
  s.position = m_position;
  s.copiedFromBeforeStart = m_copiedFromBeforeStart;
  s.copyDistance = m_copyDistance;
  s.copyLeft = m_copyLeft;
  s.state = m_state;
  s.error = m_error;
  std::memcpy(s.window, m_window, sizeof m_window);
  return s;
}

tcExploder::tcExploder(tcBitstream& bitstream, const Snapshot& from)
    : m_bitstream(bitstream),
      m_dictionaryBits(from.dictionaryBits),
      m_dictionarySize(from.dictionarySize),
      m_position(from.position),
      m_copiedFromBeforeStart(from.copiedFromBeforeStart),
      m_copyDistance(from.copyDistance),
      m_copyLeft(from.copyLeft),
      m_state(from.state),
      m_error(from.error) {
  std::memcpy(m_window, from.window, sizeof m_window);
}

void tcExploder::fail(ExplodeError error) {
  m_state = State::Failed;
  m_error = error;
}

std::int32_t tcExploder::LengthCode() {
  m_bitstream.ensure(kLengthLookupBits);  // near the end the missing bits read as 0
  const Decoded code = kLengthDecode[m_bitstream.peek(kLengthLookupBits)];
  if (!m_bitstream.ensure(code.length)) return kEndOfInput;
  m_bitstream.drop(code.length);
  const unsigned extra = kLengthExtraBits[code.symbol];
  if (extra == 0) return kLengthBase[code.symbol];
  const std::int32_t bits = m_bitstream.Get(extra);
  return bits < 0 ? kEndOfInput : kLengthBase[code.symbol] + bits;
}

std::int32_t tcExploder::DistanceCode(unsigned k) {
  m_bitstream.ensure(kDistanceLookupBits);
  const Decoded code = kDistanceDecode[m_bitstream.peek(kDistanceLookupBits)];
  if (!m_bitstream.ensure(code.length)) return kEndOfInput;
  m_bitstream.drop(code.length);
  const std::int32_t low = m_bitstream.Get(k);
  return low < 0 ? kEndOfInput : static_cast<std::int32_t>((static_cast<std::uint32_t>(code.symbol) << k) | low);
}

tcExploder::Token tcExploder::NextToken() {
  Token token;  // end of input unless every part of the element is there
  const std::int32_t flag = m_bitstream.Get(1);
  if (flag < 0) return token;
  if (flag == 0) {
    const std::int32_t byte = m_bitstream.Get(8);
    if (byte >= 0) token = {Kind::Literal, static_cast<std::uint8_t>(byte), 0, 0};
    return token;
  }
  const std::int32_t length = LengthCode();
  if (length < 0) return token;
  if (length == static_cast<std::int32_t>(kEndMarkLength)) return {Kind::EndMark, 0, kEndMarkLength, 0};
  const std::int32_t distance = DistanceCode(length == 2 ? 2 : m_dictionaryBits);
  if (distance < 0) return token;
  return {Kind::Match, 0, static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(distance)};
}

// Copies n bytes that start `distance` bytes before `dst`, all of them
// output already. A copy longer than its distance overlaps what it writes and
// so repeats the last distance bytes, as the format intends. With 16 bytes of
// `room` after the copy it goes 16 (or 8) bytes at a time, and the last step
// may write up to 15 bytes past the copy, which later output overwrites.
static inline void copyFromEarlier(std::uint8_t* dst, std::size_t distance, std::size_t n, std::size_t room) {
  const std::uint8_t* src = dst - distance;
  if (room >= 16) {
    if (distance >= 16) {
      std::memcpy(dst, src, 16);  // most matches are no longer
      for (std::size_t done = 16; done < n; done += 16) std::memcpy(dst + done, src + done, 16);
      return;
    }
    if (distance >= 8) {
      for (std::size_t done = 0; done < n; done += 8) std::memcpy(dst + done, src + done, 8);
      return;
    }
  }
  if (distance >= n) {
    std::memcpy(dst, src, n);
  } else if (distance == 1) {
    std::memset(dst, *src, n);
  } else {
    for (; n; --n) *dst++ = *src++;
  }
}

// Copies the current match (m_copyDistance back, m_copyLeft long) as far as
// the limit allows. Bytes before this call's output come from the window
// (zeros before the first byte of the stream); the rest from `out` itself.
void tcExploder::copyMatch(std::uint8_t* out, std::size_t& outCount, std::size_t limit) {
  std::size_t n = std::min<std::size_t>(m_copyLeft, limit - outCount);
  m_copyLeft -= static_cast<std::uint32_t>(n);
  const std::size_t distance = m_copyDistance;
  const std::uint32_t mask = m_dictionarySize - 1;
  if (n && distance > m_position + outCount) m_copiedFromBeforeStart = true;
  for (; n && distance > outCount; --n, ++outCount)
    out[outCount] = m_window[(m_position + outCount - distance) & mask];
  if (n == 0) return;
  copyFromEarlier(out + outCount, distance, n, limit - outCount - n);
  outCount += n;
}

// Keeps the last dictionary-size bytes of this call's output for the next call.
void tcExploder::keepHistory(const std::uint8_t* out, std::size_t outCount) {
  const std::size_t n = std::min<std::size_t>(outCount, m_dictionarySize);
  const std::uint32_t mask = m_dictionarySize - 1;
  const std::uint8_t* src = out + outCount - n;
  const auto at = static_cast<std::uint32_t>((m_position + (outCount - n)) & mask);
  const std::size_t first = std::min<std::size_t>(n, m_dictionarySize - at);
  std::memcpy(m_window + at, src, first);
  std::memcpy(m_window, src + first, n - first);
  m_position += outCount;
}

// Decodes whole elements while the block holds enough input bytes for them
// (so the bit buffer can be topped up without the source) and the output has
// room, keeping the bit buffer in locals: stores into `out` could otherwise
// alias it.
//
// Each turn takes a run of up to six literals and then, when the run ends
// before six, the match after it. The run is found without a branch: the
// flags of six literals in a row would be bits 0, 9, ..., 45 of the buffer,
// and the lowest of them that is set (a match) gives the run's length; all
// six literal bytes are stored and only the run counted, so later output
// overwrites the others. The bit buffer is topped up before the run and
// before the match without testing how full it is. A length and its extra
// bits come from one lookup while they fit in 10 bits.
void tcExploder::decodeFast(std::uint8_t* out, std::size_t& outCount, std::size_t limit) {
  constexpr unsigned kLongestElement = 1 + 7 + 8 + 8 + 6;  // flag, length code, extra bits, distance code, low bits
  constexpr unsigned kRun = 6;                             // literals of 9 bits in the 56 bits a top-up makes visible
  constexpr std::uint64_t kRunFlags = [] {
    std::uint64_t flags = 0;
    for (unsigned i = 0; i < kRun; ++i) flags |= 1ull << (9 * i);
    return flags;
  }();
  constexpr std::uint64_t kRunEnd = 1ull << (9 * kRun);  // stops the search after six literals
  static_assert(kLongestElement <= 56 && 9 * kRun <= 56);
  tcBitstream& in = m_bitstream;
  std::uint64_t bits = in.m_bits;
  unsigned count = in.m_count;
  const std::uint8_t* next = in.m_next;
  const std::uint8_t* const end = in.m_end;
  const unsigned dictionaryBits = m_dictionaryBits;
  auto peek = [&](unsigned n) { return static_cast<std::uint32_t>(bits & ((1ull << n) - 1)); };
  auto drop = [&](unsigned n) {
    bits >>= n;
    count -= n;
  };
  auto topUp = [&] {  // at least 56 bits visible after this; needs 8 input bytes
    std::uint64_t next8;
    std::memcpy(&next8, next, 8);
    bits |= next8 << count;
    next += (63 - count) >> 3;
    count |= 56;
  };

  while (limit - outCount >= kRun && end - next >= 16) {
    topUp();
    const auto runBits = static_cast<unsigned>(std::countr_zero((bits & kRunFlags) | kRunEnd));
    std::uint8_t* const at = out + outCount;
    for (unsigned i = 0; i < kRun; ++i) at[i] = static_cast<std::uint8_t>(bits >> (9 * i + 1));
    outCount += runBits / 9;
    drop(runBits);
    if (runBits == 9 * kRun) continue;

    topUp();
    drop(1);  // the match flag
    unsigned length;
    if (const WholeLength whole = kWholeLength[peek(kWholeLengthBits)]; whole.bits) {
      length = whole.length;
      drop(whole.bits);
    } else {
      const Decoded lengthCode = kLengthDecode[peek(kLengthLookupBits)];
      drop(lengthCode.length);
      const unsigned extra = kLengthExtraBits[lengthCode.symbol];
      length = kLengthBase[lengthCode.symbol] + peek(extra);
      drop(extra);
      if (length == kEndMarkLength) {
        m_state = State::EndMark;
        break;
      }
    }
    const Decoded distanceCode = kDistanceDecode[peek(kDistanceLookupBits)];
    drop(distanceCode.length);
    const unsigned low = length == 2 ? 2 : dictionaryBits;
    const std::size_t distance = ((static_cast<std::size_t>(distanceCode.symbol) << low) | peek(low)) + 1;
    drop(low);
    if (distance <= outCount && length <= limit - outCount) {  // the common case: all from this block
      copyFromEarlier(out + outCount, distance, length, limit - outCount - length);
      outCount += length;
      continue;
    }
    m_copyDistance = static_cast<std::uint32_t>(distance);
    m_copyLeft = length;
    copyMatch(out, outCount, limit);
  }
  in.m_bits = bits;
  in.m_count = count;
  in.m_next = next;
}

void tcExploder::Explode(std::uint8_t* out, std::size_t& outCount, std::size_t limit) {
  outCount = 0;
  if (m_state != State::Running) return;

  copyMatch(out, outCount, limit);
  while (outCount < limit && m_state == State::Running) {
    decodeFast(out, outCount, limit);
    if (outCount >= limit || m_state != State::Running) break;
    // Near the end of the block or of the input: element by element, each part checked.
    const Token token = NextToken();
    if (token.kind == Kind::Literal) {
      out[outCount++] = token.literal;
    } else if (token.kind == Kind::Match) {
      m_copyDistance = token.distance + 1;
      m_copyLeft = token.length;
      copyMatch(out, outCount, limit);
    } else if (token.kind == Kind::EndMark) {
      m_state = State::EndMark;
    } else {
      m_state = State::EndOfInput;
      if (m_bitstream.error() != ExplodeError::None) fail(m_bitstream.error());
    }
  }
  keepHistory(out, outCount);
}

ExplodeResult explodeStream(ByteStream& source, std::uint64_t limit,
                            const std::function<bool(std::span<const std::uint8_t>)>& sink) {
  tcBitstream bits(source);
  tcExploder exploder(bits);
  ExplodeResult result;
  // Blocks of 256 KiB, or less when the limit is smaller: a short member
  // costs a short buffer. It is left uninitialised: the decoder reads only
  // bytes it has written, and only they are handed on.
  const auto blockSize = static_cast<std::size_t>(std::min<std::uint64_t>(256 * 1024, limit));
  const std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[blockSize]);
  while (exploder.state() == tcExploder::State::Running && result.produced < limit) {
    std::size_t got = 0;
    exploder.Explode(block.get(), got, static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, limit - result.produced)));
    result.produced += got;
    if (got && !sink({block.get(), got})) {
      result.sinkStopped = true;
      break;
    }
  }
  result.state = exploder.state();
  result.error = exploder.error();
  result.copiedFromBeforeStart = exploder.copiedFromBeforeStart();
  return result;
}

}  // namespace zen::archive
