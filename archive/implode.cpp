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
constexpr unsigned kMaxChain = 32;    // candidates looked at per position
constexpr unsigned kLazyBelow = 32;   // matches this long are taken at once
constexpr unsigned kNiceLength = 258; // a match this long ends the search
constexpr unsigned kGoodLength = 8;   // the next position's search looks at a quarter of the candidates after a match this long
// The smallest level: the elements of each chunk of this many bytes are
// chosen together (an optimal parse), matches not crossing its end.
// Longer chains than these find almost nothing more: the chains end where
// the dictionary does.
constexpr std::size_t kChunk = 64 * 1024;
constexpr unsigned kSmallestChain = 256;  // candidates looked at per position
constexpr unsigned kSmallestNice = 258;   // a match this long is taken without weighing the others
// Positions are kept as their low 32 bits (head3) or 16 bits (head2, and
// the chain's steps back); every candidate is checked against the bytes
// themselves, so a stale one costs a comparison, never a wrong match.
constexpr std::uint32_t kNowhere = 0xFFFF0000u;  // further back than any dictionary from every position below it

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

// The cheapest way found to a position: its bits, and the element ending there.
struct Way {
  std::uint32_t bits;
  std::uint16_t length;  // 1 for a literal
  std::uint16_t distance;
};

}  // namespace

struct Imploder::State {
  ImplodeLevel level;
  unsigned dictionaryBits;
  std::uint32_t dictionarySize;
  Sink sink;

  // Input window: buffer[0] is absolute position bufferStart.
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kBufferSize + 8);  // 8: hashes load 4 bytes
  std::int64_t bufferStart = 0;
  std::size_t end = 0;  // valid bytes
  std::size_t pos = 0;  // next byte to encode
  bool pendingValid = false;
  Match pending;        // match already found for `pos`

  std::vector<std::uint32_t> head3 = std::vector<std::uint32_t>(1u << kHash3Bits, kNowhere);  // last position of each hash
  std::vector<std::uint16_t> chain = std::vector<std::uint16_t>(kChainSize, 0xFFFF);  // steps back to the previous position of the same hash
  std::vector<std::uint16_t> head2 = std::vector<std::uint16_t>(1u << 16, 0);         // last position of each byte pair

  // Output bits, lowest first.
  std::uint64_t bits = 0;
  unsigned bitCount = 0;
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(kOutBlock + 8);
  std::size_t outLength = 0;

  // The smallest level's parse of one chunk.
  std::vector<Way> ways;
  std::vector<Match> path;

  State(unsigned dictionary, Sink s, ImplodeLevel l)
      : level(l), dictionaryBits(dictionary == 1024 ? 4 : dictionary == 2048 ? 5 : 6), dictionarySize(dictionary), sink(std::move(s)) {
    header();
  }

  void header() {
    out[outLength++] = 0;  // binary mode
    out[outLength++] = static_cast<std::uint8_t>(dictionaryBits);
  }

  // Back to the state of a new encoder, writing into `s`.
  void restart(Sink s) {
    sink = std::move(s);
    bufferStart = 0;
    end = pos = 0;
    pendingValid = false;
    std::fill(head3.begin(), head3.end(), kNowhere);
    std::fill(chain.begin(), chain.end(), 0xFFFF);
    std::fill(head2.begin(), head2.end(), 0);
    bits = 0;
    bitCount = 0;
    outLength = 0;
    header();
  }

  // ---- output ----
  void put(std::uint32_t value, unsigned n) {
    bits |= static_cast<std::uint64_t>(value) << bitCount;
    bitCount += n;
    if (bitCount >= 32) {
      const auto low = static_cast<std::uint32_t>(bits);  // little-endian, as the stream
      std::memcpy(&out[outLength], &low, 4);
      outLength += 4;
      bits >>= 32;
      bitCount -= 32;
      if (outLength >= kOutBlock) flushBlock();
    }
  }
  void flushBlock() {
    if (outLength) sink(std::span(out).first(outLength));
    outLength = 0;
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
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return ((v << 8) * 2654435761u) >> (32 - kHash3Bits);  // the first three bytes only
  }
  static unsigned pair(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
  std::uint32_t absolute(std::size_t at) const { return static_cast<std::uint32_t>(bufferStart + static_cast<std::int64_t>(at)); }

  void insert(std::size_t at) {
    const std::uint32_t abs = absolute(at);
    if (end - at < 3) {
      if (end - at == 2) head2[pair(&buffer[at])] = static_cast<std::uint16_t>(abs);
      return;
    }
    head2[pair(&buffer[at])] = static_cast<std::uint16_t>(abs);
    std::uint32_t& head = head3[hash3(&buffer[at])];
    chain[abs & (kChainSize - 1)] = static_cast<std::uint16_t>(std::min<std::uint32_t>(abs - head, 0xFFFF));
    head = abs;
  }

  // Inserts the positions [from, to); away from the end without the checks of insert().
  void insertRun(std::size_t from, std::size_t to) {
    if (end - to < 4) {
      for (; from < to; ++from) insert(from);
      return;
    }
    std::uint32_t abs = absolute(from);
    for (const std::uint8_t* p = &buffer[from]; from < to; ++from, ++p, ++abs) {
      head2[pair(p)] = static_cast<std::uint16_t>(abs);
      std::uint32_t& head = head3[hash3(p)];
      chain[abs & (kChainSize - 1)] = static_cast<std::uint16_t>(std::min<std::uint32_t>(abs - head, 0xFFFF));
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

  // The longest match for the bytes at `at` (not yet inserted) that is
  // longer than `longerThan`, the closest of equally long ones; length 0
  // when there is none. `maxChain` candidates are looked at.
  Match find(std::size_t at, unsigned longerThan = 0, unsigned maxChain = kMaxChain) const {
    const unsigned niceLength = std::min<unsigned>(kNiceLength, static_cast<unsigned>(std::min<std::size_t>(kMaxMatch, end - at)));
    Match best{std::max(longerThan, 2u), 0};  // the chain's matches are at least 3 long
    const unsigned max = static_cast<unsigned>(std::min<std::size_t>(kMaxMatch, end - at));
    if (max <= longerThan || max < kMinMatch) return {};
    const std::uint32_t abs = absolute(at);
    // Before the first byte of the data nothing can be matched.
    const std::uint32_t reach = static_cast<std::uint32_t>(std::min<std::int64_t>(dictionarySize, bufferStart + static_cast<std::int64_t>(at)));
    const std::uint8_t* here = &buffer[at];
    if (max > best.length) {
      const std::uint16_t* const back = chain.data();
      std::uint32_t candidate = head3[hash3(here)];
      for (unsigned steps = 0; steps < maxChain; ++steps) {
        const std::uint32_t distance = abs - candidate;
        if (distance > reach) break;
        const std::uint8_t* there = here - distance;
        if (there[best.length] == here[best.length] && there[0] == here[0]) {
          const unsigned length = commonLength(here, there, max);
          if (length > best.length) {
            best = {length, distance};
            if (length >= niceLength) break;
          }
        }
        candidate -= back[candidate & (kChainSize - 1)];
      }
      if (best.distance) return best;
    }
    if (longerThan >= 2) return {};
    // Two-byte matches only reach 256 bytes back.
    const auto distance = static_cast<std::uint16_t>(abs - head2[pair(here)]);
    if (distance >= 1 && distance <= std::min<std::uint32_t>(256, reach) && here[-distance] == here[0] && here[1 - distance] == here[1])
      return {2, distance};
    return {};
  }

  // Encodes while enough bytes follow for a full match at this and the next
  // position (for the smallest level: while whole chunks are there);
  // everything when `all`.
  void encode(bool all) {
    if (level == ImplodeLevel::Smallest) {
      for (;;) {
        const auto absolutePos = bufferStart + static_cast<std::int64_t>(pos);
        const auto chunkEnd = static_cast<std::size_t>((absolutePos / kChunk + 1) * kChunk - bufferStart);
        if (chunkEnd <= end) {
          encodeChunk(chunkEnd);
        } else {
          if (all && pos < end) encodeChunk(end);
          return;
        }
      }
    }
    while (pos < end && (all || end - pos > kMaxMatch + 1)) {
      const Match current = pendingValid ? pending : find(pos);
      pendingValid = false;
      insert(pos);
      if (current.length < kMinMatch) {
        literal(buffer[pos++]);
        continue;
      }
      if (current.length < kLazyBelow && pos + 1 < end) {
        const Match next = find(pos + 1, current.length, current.length >= kGoodLength ? kMaxChain / 4 : kMaxChain);
        if (next.length > current.length) {
          literal(buffer[pos++]);
          pending = next;
          pendingValid = true;
          continue;
        }
      }
      match(current);
      insertRun(pos + 1, pos + current.length);
      pos += current.length;
    }
  }

  // ---- the smallest level ----
  // Bits of a match, its flag included.
  unsigned matchBits(unsigned length, std::uint32_t distance) const {
    const unsigned s = kLengthSymbol[length];
    const unsigned low = length == 2 ? 2 : dictionaryBits;
    return 1 + kLengthCodes[s].length + kLengthExtraBits[s] + kDistanceCodes[(distance - 1) >> low].length + low;
  }

  // The matches at `at` (not yet inserted) no longer than `max`, by
  // growing length, each with the closest distance that reaches it: every
  // length from 3 up to a match's length is had at its distance (the codes
  // of nearer distances are never longer). Also the closest two-byte match,
  // if any, in `two`.
  unsigned findAll(std::size_t at, unsigned max, Match* found, Match& two) const {
    two = {};
    const std::uint32_t abs = absolute(at);
    const std::uint32_t reach = static_cast<std::uint32_t>(std::min<std::int64_t>(dictionarySize, bufferStart + static_cast<std::int64_t>(at)));
    const std::uint8_t* here = &buffer[at];
    if (max < kMinMatch) return 0;
    const auto near = static_cast<std::uint16_t>(abs - head2[pair(here)]);
    if (near >= 1 && near <= std::min<std::uint32_t>(256, reach) && here[-near] == here[0] && here[1 - near] == here[1]) two = {2, near};
    if (max < 3) return 0;
    unsigned count = 0, best = 2;
    std::uint32_t candidate = head3[hash3(here)];
    for (unsigned steps = 0; steps < kSmallestChain; ++steps) {
      const std::uint32_t distance = abs - candidate;
      if (distance > reach) break;
      const std::uint8_t* there = here - distance;
      if (there[best] == here[best] && there[0] == here[0]) {
        const unsigned length = commonLength(here, there, max);
        if (length > best) {
          found[count++] = {length, distance};
          best = length;
          if (length == max) break;
        }
      }
      candidate -= chain[candidate & (kChainSize - 1)];
    }
    return count;
  }

  // Encodes [pos, chunkEnd) with the fewest bits the matches found allow:
  // the cheapest way to reach each position, from the first on, then the
  // elements of the cheapest way to the end.
  void encodeChunk(std::size_t chunkEnd) {
    const std::size_t n = chunkEnd - pos;
    ways.assign(n + 1, {std::numeric_limits<std::uint32_t>::max(), 0, 0});
    ways[0].bits = 0;
    auto reach = [&](std::size_t to, std::uint32_t bits, unsigned length, std::uint32_t distance) {
      if (bits < ways[to].bits) ways[to] = {bits, static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(distance)};
    };
    Match found[kMaxMatch];
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t at = pos + i;
      const std::uint32_t here = ways[i].bits;
      const unsigned max = static_cast<unsigned>(std::min<std::size_t>(kMaxMatch, n - i));
      Match two;
      const unsigned count = findAll(at, max, found, two);
      insert(at);
      reach(i + 1, here + 9, 1, 0);
      if (two.length) reach(i + 2, here + matchBits(2, two.distance), 2, two.distance);
      if (count && found[count - 1].length >= kSmallestNice) {  // taken as it is; the positions it covers start nothing
        const Match& m = found[count - 1];
        reach(i + m.length, here + matchBits(m.length, m.distance), m.length, m.distance);
        insertRun(at + 1, at + m.length);
        i += m.length - 1;
        continue;
      }
      unsigned length = 3;
      for (unsigned c = 0; c < count; ++c)
        for (; length <= found[c].length; ++length) reach(i + length, here + matchBits(length, found[c].distance), length, found[c].distance);
    }
    // Back from the end, then out in order.
    path.clear();
    for (std::size_t j = n; j > 0; j -= ways[j].length) path.push_back({ways[j].length, ways[j].distance});
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      if (it->length == 1)
        literal(buffer[pos]);
      else
        match(*it);
      pos += it->length;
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

Imploder::Imploder(unsigned dictionarySize, Sink sink, ImplodeLevel level) {
  if (dictionarySize != 1024 && dictionarySize != 2048 && dictionarySize != 4096)
    throw std::invalid_argument("dictionary size must be 1024, 2048 or 4096");
  m_state = std::make_unique<State>(dictionarySize, std::move(sink), level);
}

Imploder::~Imploder() = default;

void Imploder::write(std::span<const std::uint8_t> data) {
  State& s = *m_state;
  while (!data.empty()) {
    if (s.end == kBufferSize) s.slide();
    const std::size_t n = std::min(data.size(), kBufferSize - s.end);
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
  for (; s.bitCount >= 8; s.bitCount -= 8, s.bits >>= 8) s.out[s.outLength++] = static_cast<std::uint8_t>(s.bits);
  s.bitCount = 0;
  s.flushBlock();
}

void Imploder::restart(Sink sink) { m_state->restart(std::move(sink)); }

std::vector<std::uint8_t> implode(std::span<const std::uint8_t> data, unsigned dictionarySize, ImplodeLevel level) {
  std::vector<std::uint8_t> stream;
  Imploder imploder(dictionarySize, [&](auto block) { stream.insert(stream.end(), block.begin(), block.end()); }, level);
  imploder.write(data);
  imploder.finish();
  return stream;
}

}  // namespace zen::archive
