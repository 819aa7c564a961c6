#include "archive/explode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace zen::archive {

static_assert(std::endian::native == std::endian::little, "the bit reader loads bytes little-endian");

std::size_t MemorySource::read(std::uint8_t* dst, std::size_t max) {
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

// ---- Code tables ------------------------------------------------------------
// A code is given as its bits in stream order, read as a binary number with
// the first bit read as the top bit, and its length.
struct CodeBits {
  std::uint8_t value;
  std::uint8_t length;
};

constexpr std::array<CodeBits, 16> kLengthCodes{{
    {0b11, 2}, {0b101, 3}, {0b100, 3}, {0b011, 3}, {0b0101, 4}, {0b0100, 4}, {0b0011, 4}, {0b00101, 5},
    {0b00100, 5}, {0b00011, 5}, {0b00010, 5}, {0b000011, 6}, {0b000010, 6}, {0b000001, 6}, {0b0000001, 7},
    {0b0000000, 7},
}};
constexpr std::array<std::uint16_t, 16> kLengthBase{3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
constexpr std::array<std::uint8_t, 16> kLengthExtraBits{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::int32_t kEndMarkLength = 519;

// Distance codes: within one code length, each next symbol's code is one less.
constexpr std::array<CodeBits, 64> makeDistanceCodes() {
  struct Run {
    unsigned first, last, length, firstValue;
  };
  constexpr Run runs[] = {{0, 0, 2, 0b11},        {1, 2, 4, 0b1011},        {3, 6, 5, 0b10011},
                          {7, 21, 6, 0b011111},   {22, 47, 7, 0b0100001},   {48, 63, 8, 0b00001111}};
  std::array<CodeBits, 64> codes{};
  for (const Run& run : runs)
    for (unsigned s = run.first; s <= run.last; ++s)
      codes[s] = {static_cast<std::uint8_t>(run.firstValue - (s - run.first)), static_cast<std::uint8_t>(run.length)};
  return codes;
}
constexpr std::array<CodeBits, 64> kDistanceCodes = makeDistanceCodes();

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
    unsigned reversed = 0;  // stream order: the code's top bit comes first
    for (unsigned i = 0; i < len; ++i) reversed |= ((codes[s].value >> (len - 1 - i)) & 1u) << i;
    for (unsigned fill = 0; fill < (1u << (Bits - len)); ++fill)
      table[reversed | (fill << len)] = {static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(len)};
  }
  return table;
}
constexpr unsigned kLengthLookupBits = 7;
constexpr unsigned kDistanceLookupBits = 8;
constexpr auto kLengthDecode = makeDecodeTable<kLengthLookupBits>(kLengthCodes);
constexpr auto kDistanceDecode = makeDecodeTable<kDistanceLookupBits>(kDistanceCodes);

constexpr std::int32_t kEndOfInput = tcBitstream::kEndOfInput;

}  // namespace

// ---- Bit reader ---------------------------------------------------------------

tcBitstream::tcBitstream(ByteSource& source) : m_source(source), m_block(new std::uint8_t[kBlock]) {}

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
  if (length == kEndMarkLength) return {Kind::EndMark, 0, kEndMarkLength, 0};
  const std::int32_t distance = DistanceCode(length == 2 ? 2 : m_dictionaryBits);
  if (distance < 0) return token;
  return {Kind::Match, 0, static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(distance)};
}

void tcExploder::Explode(std::uint8_t* out, std::size_t& outCount, std::size_t limit) {
  outCount = 0;
  if (m_state != State::Running) return;
  const std::uint32_t mask = m_dictionarySize - 1;

  // Byte-by-byte copy through the circular window: a copy that overlaps what
  // it writes repeats the last distance + 1 bytes, as the format intends.
  // Before the first byte the window reads as zeros.
  auto copyMatch = [&] {
    std::size_t n = std::min<std::size_t>(m_copyLeft, limit - outCount);
    m_copyLeft -= static_cast<std::uint32_t>(n);
    for (; n; --n) {
      const std::uint8_t byte = m_window[m_copyFrom++ & mask];
      m_window[m_position++ & mask] = byte;
      out[outCount++] = byte;
    }
  };

  copyMatch();
  while (outCount < limit) {
    const Token token = NextToken();
    switch (token.kind) {
      case Kind::Literal:
        m_window[m_position++ & mask] = token.literal;
        out[outCount++] = token.literal;
        break;
      case Kind::Match:
        m_copyFrom = m_position - token.distance - 1;  // unsigned: wraps into the window
        m_copyLeft = token.length;
        copyMatch();
        break;
      case Kind::EndMark:
        m_state = State::EndMark;
        return;
      case Kind::EndOfInput:
        if (m_bitstream.error() != ExplodeError::None) return fail(m_bitstream.error());
        m_state = State::EndOfInput;
        return;
    }
  }
}

ExplodeResult explodeStream(ByteSource& source, std::uint64_t limit,
                            const std::function<bool(std::span<const std::uint8_t>)>& sink) {
  tcBitstream bits(source);
  tcExploder exploder(bits);
  ExplodeResult result;
  std::vector<std::uint8_t> block(256 * 1024);
  while (exploder.state() == tcExploder::State::Running && result.produced < limit) {
    std::size_t got = 0;
    exploder.Explode(block.data(), got, static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), limit - result.produced)));
    result.produced += got;
    if (got && !sink({block.data(), got})) {
      result.sinkStopped = true;
      break;
    }
  }
  result.state = exploder.state();
  result.error = exploder.error();
  return result;
}

}  // namespace zen::archive
