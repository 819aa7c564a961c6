#include "archive/implode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "archive/implode_codes.h"

namespace zen::archive {

using namespace dcl;

namespace {

constexpr std::size_t kBufferSize = 128 * 1024;  // history + data waiting to be encoded
constexpr std::size_t kOutBlock = 64 * 1024;
constexpr unsigned kHash3Bits = 15;
constexpr std::size_t kChainSize = 8192;  // twice the largest dictionary: links stay valid
constexpr unsigned kMaxChain = 96;        // candidates looked at per position
constexpr unsigned kLazyBelow = 64;       // matches this long are taken at once
constexpr std::int64_t kNowhere = std::numeric_limits<std::int64_t>::min() / 2;

// Codes in stream order, ready to be put into the bit buffer.
constexpr auto streamCodes = [](const auto& codes) {
  std::array<std::uint32_t, std::tuple_size_v<std::decay_t<decltype(codes)>>> out{};
  for (std::size_t i = 0; i < codes.size(); ++i) out[i] = streamOrder(codes[i]);
  return out;
};
constexpr auto kLengthStream = streamCodes(kLengthCodes);
constexpr auto kDistanceStream = streamCodes(kDistanceCodes);

// Length 2..519 -> its symbol.
constexpr std::array<std::uint8_t, kEndMarkLength + 1> kLengthSymbol = [] {
  std::array<std::uint8_t, kEndMarkLength + 1> table{};
  for (unsigned s = 0; s < 16; ++s)
    for (unsigned extra = 0; extra < (1u << kLengthExtraBits[s]); ++extra)
      if (kLengthBase[s] + extra <= kEndMarkLength) table[kLengthBase[s] + extra] = static_cast<std::uint8_t>(s);
  return table;
}();

struct Match {
  unsigned length = 0;
  std::uint32_t distance = 0;  // bytes back, 1..dictionary size
};

}  // namespace

struct Imploder::State {
  unsigned dictionaryBits;
  std::uint32_t dictionarySize;
  Sink sink;

  // Input window: buffer[0] is absolute position bufferStart.
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kBufferSize);
  std::int64_t bufferStart = 0;
  std::size_t end = 0;  // valid bytes
  std::size_t pos = 0;  // next byte to encode
  bool pendingValid = false;
  Match pending;        // match already found for `pos`

  std::vector<std::int64_t> head3 = std::vector<std::int64_t>(1u << kHash3Bits, kNowhere);
  std::vector<std::int64_t> chain = std::vector<std::int64_t>(kChainSize, kNowhere);
  std::vector<std::int64_t> head2 = std::vector<std::int64_t>(1u << 16, kNowhere);

  // Output bits, lowest first.
  std::uint64_t bits = 0;
  unsigned bitCount = 0;
  std::vector<std::uint8_t> out;

  State(unsigned dictionary, Sink s)
      : dictionaryBits(dictionary == 1024 ? 4 : dictionary == 2048 ? 5 : 6), dictionarySize(dictionary), sink(std::move(s)) {
    out.reserve(kOutBlock + 16);
    out.push_back(0);  // binary mode
    out.push_back(static_cast<std::uint8_t>(dictionaryBits));
  }

  // ---- output ----
  void put(std::uint32_t value, unsigned n) {
    bits |= static_cast<std::uint64_t>(value) << bitCount;
    bitCount += n;
    if (bitCount >= 32) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
      bits >>= 32;
      bitCount -= 32;
      if (out.size() >= kOutBlock) flushBlock();
    }
  }
  void flushBlock() {
    if (!out.empty()) sink(out);
    out.clear();
  }
  void literal(std::uint8_t byte) { put(static_cast<std::uint32_t>(byte) << 1, 9); }
  void lengthCode(unsigned length) {
    const unsigned s = kLengthSymbol[length];
    put(1, 1);
    put(kLengthStream[s], kLengthCodes[s].length);
    if (kLengthExtraBits[s]) put(length - kLengthBase[s], kLengthExtraBits[s]);
  }
  void match(const Match& m) {
    lengthCode(m.length);
    const unsigned low = m.length == 2 ? 2 : dictionaryBits;
    const std::uint32_t value = m.distance - 1;
    const std::uint32_t s = value >> low;
    put(kDistanceStream[s], kDistanceCodes[s].length);
    put(value & ((1u << low) - 1), low);
  }

  // ---- match finding ----
  static std::uint32_t hash3(const std::uint8_t* p) {
    const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
    return (v * 2654435761u) >> (32 - kHash3Bits);
  }
  static unsigned pair(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

  void insert(std::size_t at) {
    const std::int64_t abs = bufferStart + static_cast<std::int64_t>(at);
    if (end - at >= 2) head2[pair(&buffer[at])] = abs;
    if (end - at >= 3) {
      std::int64_t& head = head3[hash3(&buffer[at])];
      chain[static_cast<std::size_t>(abs) & (kChainSize - 1)] = head;
      head = abs;
    }
  }

  static unsigned commonLength(const std::uint8_t* a, const std::uint8_t* b, unsigned max) {
    unsigned n = 0;
    while (n + 8 <= max) {
      std::uint64_t x, y;
      std::memcpy(&x, a + n, 8);
      std::memcpy(&y, b + n, 8);
      if (x != y) return n + static_cast<unsigned>(__builtin_ctzll(x ^ y) >> 3);
      n += 8;
    }
    while (n < max && a[n] == b[n]) ++n;
    return n;
  }

  // The longest match for the bytes at `at` (not yet inserted), the closest
  // of equally long ones.
  Match find(std::size_t at) const {
    Match best;
    const unsigned max = static_cast<unsigned>(std::min<std::size_t>(kMaxMatch, end - at));
    if (max < kMinMatch) return best;
    const std::int64_t abs = bufferStart + static_cast<std::int64_t>(at);
    const std::uint8_t* here = &buffer[at];
    if (max >= 3) {
      std::int64_t candidate = head3[hash3(here)];
      for (unsigned steps = 0; steps < kMaxChain; ++steps) {
        const std::int64_t distance = abs - candidate;
        if (distance > dictionarySize) break;
        const std::uint8_t* there = &buffer[static_cast<std::size_t>(candidate - bufferStart)];
        if (there[best.length] == here[best.length]) {
          const unsigned length = commonLength(here, there, max);
          if (length > best.length) {
            best = {length, static_cast<std::uint32_t>(distance)};
            if (length == max) break;
          }
        }
        candidate = chain[static_cast<std::size_t>(candidate) & (kChainSize - 1)];
      }
      if (best.length >= 3) return best;
      best = {};
    }
    // Two-byte matches only reach 256 bytes back.
    const std::int64_t distance = abs - head2[pair(here)];
    if (distance <= 256) best = {2, static_cast<std::uint32_t>(distance)};
    return best;
  }

  // Encodes while enough bytes follow for a full match at this and the next
  // position; everything when `all`.
  void encode(bool all) {
    while (pos < end && (all || end - pos > kMaxMatch + 1)) {
      const Match current = pendingValid ? pending : find(pos);
      pendingValid = false;
      insert(pos);
      if (current.length < kMinMatch) {
        literal(buffer[pos++]);
        continue;
      }
      if (current.length < kLazyBelow && pos + 1 < end) {
        const Match next = find(pos + 1);
        if (next.length > current.length) {
          literal(buffer[pos++]);
          pending = next;
          pendingValid = true;
          continue;
        }
      }
      match(current);
      for (unsigned i = 1; i < current.length; ++i) insert(pos + i);
      pos += current.length;
    }
  }

  // Drops history the dictionary no longer reaches, to make room at the end.
  void slide() {
    const std::size_t keep = std::min<std::size_t>(pos, dictionarySize);
    const std::size_t shift = pos - keep;
    std::memmove(buffer.data(), buffer.data() + shift, end - shift);
    bufferStart += static_cast<std::int64_t>(shift);
    pos -= shift;
    end -= shift;
  }
};

Imploder::Imploder(unsigned dictionarySize, Sink sink) {
  if (dictionarySize != 1024 && dictionarySize != 2048 && dictionarySize != 4096)
    throw std::invalid_argument("dictionary size must be 1024, 2048 or 4096");
  m_state = std::make_unique<State>(dictionarySize, std::move(sink));
}

Imploder::~Imploder() = default;

void Imploder::write(std::span<const std::uint8_t> data) {
  State& s = *m_state;
  while (!data.empty()) {
    if (s.end == s.buffer.size()) s.slide();
    const std::size_t n = std::min(data.size(), s.buffer.size() - s.end);
    std::memcpy(&s.buffer[s.end], data.data(), n);
    s.end += n;
    data = data.subspan(n);
    s.encode(false);
  }
}

void Imploder::finish() {
  State& s = *m_state;
  s.encode(true);
  s.lengthCode(kEndMarkLength);
  s.put(0, 7);  // pad the last byte with zero bits
  for (; s.bitCount >= 8; s.bitCount -= 8, s.bits >>= 8) s.out.push_back(static_cast<std::uint8_t>(s.bits));
  s.bitCount = 0;
  s.flushBlock();
}

std::vector<std::uint8_t> implode(std::span<const std::uint8_t> data, unsigned dictionarySize) {
  std::vector<std::uint8_t> stream;
  Imploder imploder(dictionarySize, [&](auto block) { stream.insert(stream.end(), block.begin(), block.end()); });
  imploder.write(data);
  imploder.finish();
  return stream;
}

}  // namespace zen::archive
