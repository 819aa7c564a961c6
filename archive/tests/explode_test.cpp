#include "archive/explode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "archive/implode.h"
#include "archive/tests/reference_explode.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::archive {
namespace {

using testsupport::Bytes;

// Builds a stream bit by bit, lowest bit of each byte first.
class BitWriter {
 public:
  BitWriter(std::uint8_t mode, std::uint8_t dictionaryBits) : m_bytes{mode, dictionaryBits} {}
  // A Huffman code written as its bits in stream order, e.g. "00100".
  BitWriter& code(const char* bits) {
    for (; *bits; ++bits) bit(*bits == '1');
    return *this;
  }
  // An n-bit number, bit 0 first.
  BitWriter& number(unsigned value, unsigned n) {
    for (unsigned i = 0; i < n; ++i) bit((value >> i) & 1);
    return *this;
  }
  BitWriter& literal(std::uint8_t byte) { return code("0").number(byte, 8); }
  BitWriter& endMark() { return code("1").code("0000000").number(0xFF, 8); }
  Bytes bytes() const { return m_bytes; }

 private:
  void bit(bool b) {
    if (m_used == 0) m_bytes.push_back(0);
    if (b) m_bytes.back() |= static_cast<std::uint8_t>(1u << m_used);
    m_used = (m_used + 1) % 8;
  }
  Bytes m_bytes;
  unsigned m_used = 0;
};

struct Decoded {
  Bytes out;
  ExplodeResult result;
};

Decoded explodeAll(const Bytes& stream, std::uint64_t limit = ~std::uint64_t{0}) {
  MemoryStream source(stream);
  Decoded d;
  d.result = explodeStream(source, limit, [&](auto block) {
    d.out.insert(d.out.end(), block.begin(), block.end());
    return true;
  });
  return d;
}

TEST(Explode, WorkedExampleOfTheFormat) {
  const Decoded d = explodeAll({0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F});
  EXPECT_EQ(std::string(d.out.begin(), d.out.end()), "AIAIAIAIAIAIA");
  EXPECT_EQ(d.result.state, tcExploder::State::EndMark);
}

TEST(Explode, HeaderAndEndMarkOnlyGiveNothing) {
  const Decoded d = explodeAll(BitWriter(0, 4).endMark().bytes());
  EXPECT_TRUE(d.out.empty());
  EXPECT_EQ(d.result.state, tcExploder::State::EndMark);
}

TEST(Explode, FirstLiteralComesOutFirst) {
  const Decoded d = explodeAll(BitWriter(0, 6).literal('A').literal('b').endMark().bytes());
  EXPECT_EQ(std::string(d.out.begin(), d.out.end()), "Ab");
}

TEST(Explode, OverlappingMatchRepeatsTheLastBytes) {
  // length 10 = symbol 8 (base 10, extra bit 0); distance value 0 = symbol 0 with 6 low bits
  const Bytes stream = BitWriter(0, 6).literal('z').code("1").code("00100").number(0, 1).code("11").number(0, 6).endMark().bytes();
  const Decoded d = explodeAll(stream);
  EXPECT_EQ(std::string(d.out.begin(), d.out.end()), std::string(11, 'z'));
}

TEST(Explode, LengthTwoMatchTakesTwoLowDistanceBits) {
  // "abc" then length 2 (symbol 1, "101") from distance value 2 (symbol 0, low bits 10): "ab"
  const Bytes stream = BitWriter(0, 4).literal('a').literal('b').literal('c').code("1").code("101").code("11").number(2, 2).endMark().bytes();
  const Decoded d = explodeAll(stream);
  EXPECT_EQ(std::string(d.out.begin(), d.out.end()), "abcab");
}

// The format calls a copy from before the first byte invalid; the decoder
// goes on (those bytes read as 0) but says so.
TEST(Explode, AMatchFromBeforeTheFirstByteIsNoticed) {
  struct Case {
    unsigned lowBits;  // distance - 1 of a length-2 match after one literal
    Bytes out;
    bool before;
  };
  for (const Case& c : {Case{1, {'A', 0, 'A'}, true}, Case{0, {'A', 'A', 'A'}, false}}) {
    const Bytes stream =
        BitWriter(0, 4).literal('A').code("1").code("101").code("11").number(c.lowBits, 2).endMark().bytes();
    const Decoded whole = explodeAll(stream);
    EXPECT_EQ(whole.out, c.out);
    EXPECT_EQ(whole.result.copiedFromBeforeStart, c.before);
    const Decoded cut = explodeAll(stream, 2);  // stops inside the match
    EXPECT_EQ(cut.out, Bytes(c.out.begin(), c.out.begin() + 2));
    EXPECT_EQ(cut.result.copiedFromBeforeStart, c.before);
  }
}

TEST(Explode, LimitStopsExactlyAndResumesMidMatch) {
  // 1 literal + matches of 518 and 481 bytes: 1000 bytes in all.
  const Bytes stream = BitWriter(0, 4)
                           .literal('q')
                           .code("1").code("0000000").number(518 - 264, 8).code("11").number(0, 4)
                           .code("1").code("0000000").number(481 - 264, 8).code("11").number(0, 4)
                           .endMark()
                           .bytes();
  EXPECT_EQ(explodeAll(stream).out.size(), 1000u);
  const Decoded cut = explodeAll(stream, 600);
  EXPECT_EQ(cut.out.size(), 600u);
  EXPECT_EQ(cut.result.state, tcExploder::State::Running) << "stopped by the limit, not by the stream";

  MemoryStream source(stream);
  tcBitstream bits(source);
  tcExploder exploder(bits);
  Bytes pieces;
  std::uint8_t buf[7];
  for (std::size_t got = 1; got;) {
    exploder.Explode(buf, got, sizeof buf);
    pieces.insert(pieces.end(), buf, buf + got);
  }
  EXPECT_EQ(pieces, Bytes(1000, 'q'));
  EXPECT_EQ(exploder.state(), tcExploder::State::EndMark);
}

// Data the encoder can only shrink with far matches: a dictionary's worth of
// noise, then echoes of what came `period` bytes earlier, the period (between
// half the dictionary and all of it) changing now and then, and a new byte
// here and there that ends a match.
Bytes farEchoes(std::size_t size, unsigned dictionary, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(dictionary);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  std::size_t period = dictionary;
  while (b.size() < size) {
    const unsigned roll = rng() % 1024;
    if (roll < 16)
      b.push_back(static_cast<std::uint8_t>(rng()));
    else if (roll < 18)
      period = dictionary - rng() % (dictionary / 2);
    else
      b.push_back(b[b.size() - period]);
  }
  return b;
}

// The decoder keeps the last dictionary-size bytes of one output block for the
// next; these streams copy across every block boundary from far back, and are
// decoded whole (256 KiB blocks) and through small, uneven output buffers.
TEST(Explode, HistoryCarriesAcrossBlocksAtEveryDictionarySize) {
  constexpr std::size_t kBlock = 256 * 1024;
  for (unsigned dictionary : {1024u, 2048u, 4096u}) {
    SCOPED_TRACE(dictionary);
    const Bytes data = farEchoes(2 * kBlock + 100000, dictionary, dictionary);
    const Bytes stream = implode(data, dictionary);

    // The stream does what the test is for: at each block boundary, matches
    // that start after it copy from before it, from at least half a dictionary back.
    MemoryStream tokenSource(stream);
    tcBitstream tokenBits(tokenSource);
    tcExploder tokens(tokenBits);
    std::size_t at = 0, across[2] = {0, 0};
    for (tcExploder::Token t = tokens.NextToken(); t.kind == tcExploder::Kind::Literal || t.kind == tcExploder::Kind::Match;
         t = tokens.NextToken()) {
      const std::size_t length = t.kind == tcExploder::Kind::Match ? t.length : 1;
      const std::size_t back = t.distance + 1;
      for (std::size_t k = 0; k < 2; ++k) {
        const std::size_t boundary = (k + 1) * kBlock;
        if (t.kind == tcExploder::Kind::Match && at >= boundary && at - back < boundary && back >= dictionary / 2) ++across[k];
      }
      at += length;
    }
    ASSERT_EQ(at, data.size());
    EXPECT_GE(across[0], 5u) << across[0];
    EXPECT_GE(across[1], 5u) << across[1];

    const Decoded whole = explodeAll(stream);
    EXPECT_EQ(whole.result.state, tcExploder::State::EndMark);
    EXPECT_TRUE(whole.out == data) << "decoded whole";

    MemoryStream source(stream);
    tcBitstream bits(source);
    tcExploder exploder(bits);
    Bytes pieces;
    std::vector<std::uint8_t> buf(5000);
    const std::size_t limits[] = {1, 7, 300, 999, 1023, 2049, 4095, 4097, 5000};
    for (std::size_t call = 0, got = 1; got; ++call) {
      exploder.Explode(buf.data(), got, limits[call % std::size(limits)]);
      pieces.insert(pieces.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(got));
    }
    EXPECT_EQ(exploder.state(), tcExploder::State::EndMark);
    EXPECT_TRUE(pieces == data) << "decoded through small output buffers";
  }
}

// Streams of random elements, built from the published tables: runs of
// literals of every length around the fast path's six, every length code
// with its extra bits, every distance code, copies that overlap what they
// write (distances 1 to 20 beside far ones). Decoded whole and through
// uneven output buffers, they give what was built, as the reference decoder does.
TEST(Explode, RandomElementsDecodeAsBuilt) {
  const std::vector<std::string> distanceCodes = reference::distanceCodes();
  std::mt19937 rng(11);
  for (unsigned k : {4u, 5u, 6u}) {
    SCOPED_TRACE(k);
    BitWriter w(0, static_cast<std::uint8_t>(k));
    Bytes expected;
    while (expected.size() < 300000) {
      for (unsigned n = rng() % 9; n; --n) {
        const auto byte = static_cast<std::uint8_t>(rng());
        w.literal(byte);
        expected.push_back(byte);
      }
      if (expected.empty()) continue;
      const unsigned s = rng() % 16;
      const unsigned extra = rng() % (1u << reference::kLengths[s].extra);
      const unsigned length = reference::kLengths[s].base + extra;
      if (length == 519) continue;
      const unsigned low = length == 2 ? 2 : k;
      const std::size_t most = std::min<std::size_t>(expected.size(), length == 2 ? 256 : 64u << k);
      const std::size_t back = rng() % 2 ? 1 + rng() % std::min<std::size_t>(most, 20) : 1 + rng() % most;
      const std::size_t value = back - 1;
      w.code("1").code(reference::kLengths[s].bits).number(extra, reference::kLengths[s].extra);
      w.code(distanceCodes[value >> low].c_str()).number(static_cast<unsigned>(value & ((1u << low) - 1)), low);
      for (unsigned i = 0; i < length; ++i) expected.push_back(expected[expected.size() - back]);
    }
    const Bytes stream = w.endMark().bytes();

    const Decoded whole = explodeAll(stream);
    EXPECT_EQ(whole.result.state, tcExploder::State::EndMark);
    EXPECT_FALSE(whole.result.copiedFromBeforeStart);
    EXPECT_TRUE(whole.out == expected);
    const auto reference = reference::explode(stream);
    ASSERT_TRUE(reference.has_value());
    EXPECT_TRUE(*reference == expected);

    MemoryStream source(stream);
    tcBitstream bits(source);
    tcExploder exploder(bits);
    Bytes pieces;
    std::vector<std::uint8_t> buf(70000);
    for (std::size_t got = 1; got;) {
      exploder.Explode(buf.data(), got, 1 + rng() % buf.size() / (rng() % 2 ? 1 : 1000));
      pieces.insert(pieces.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(got));
    }
    EXPECT_TRUE(pieces == expected);
  }
}

TEST(Explode, RefusedHeadersAreErrorValues) {
  struct Case {
    Bytes stream;
    ExplodeError error;
    const char* message;
  };
  const Case cases[] = {
      {{0x01, 0x04, 0x00}, ExplodeError::CodedLiterals, "Error: Variable-length literals are not supported."},
      {{0x02, 0x04, 0x00}, ExplodeError::BadHeader, "Error: Bad header."},
      {{}, ExplodeError::BadHeader, "Error: Bad header."},
      {{0x00, 0x07, 0x00}, ExplodeError::BadDictionaryByte, "Error: Bad second header byte."},
      {{0x00, 0x03}, ExplodeError::BadDictionaryByte, "Error: Bad second header byte."},
      {{0x00}, ExplodeError::BadDictionaryByte, "Error: Bad second header byte."},
  };
  for (const Case& c : cases) {
    const Decoded d = explodeAll(c.stream);
    EXPECT_EQ(d.result.state, tcExploder::State::Failed);
    EXPECT_EQ(d.result.error, c.error);
    EXPECT_EQ(explodeErrorMessage(c.error), c.message);
    EXPECT_TRUE(d.out.empty());
  }
}

TEST(Explode, StreamCutInsideAnElementProducesWhatCameBefore) {
  Bytes stream = BitWriter(0, 5).literal('x').literal('y').code("1").code("00100").bytes();  // match cut short
  const Decoded d = explodeAll(stream);
  EXPECT_EQ(std::string(d.out.begin(), d.out.end()), "xy");
  EXPECT_EQ(d.result.state, tcExploder::State::EndOfInput);
}

TEST(Bitstream, GetReadsLowestBitFirstAndRefusesMoreThan31Bits) {
  const Bytes bytes{0xB4, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
  MemoryStream source(bytes);
  tcBitstream bits(source);
  EXPECT_EQ(bits.Get(2), 0);          // 0xB4 = 1011 0100: lowest two bits 00
  EXPECT_EQ(bits.Get(3), 0b101);
  EXPECT_EQ(bits.Get(4), 0b1101);     // 101 from 0xB4, then bit 0 of 0x01
  EXPECT_EQ(bits.Get(32), tcBitstream::kEndOfInput);
  EXPECT_EQ(bits.error(), ExplodeError::GetCountExceeded);
  EXPECT_EQ(bits.Get(31), 0x7FFFFF80);  // seven 0 bits left of 0x01, then 24 of the 0xFF bytes
  EXPECT_EQ(bits.Get(8), 0xFF);
  EXPECT_EQ(bits.Get(1), tcBitstream::kEndOfInput);
}

TEST(Bitstream, ExhaustedSourceGivesEndOfInput) {
  const Bytes bytes{0xAA};
  MemoryStream source(bytes);
  tcBitstream bits(source);
  EXPECT_EQ(bits.Get(8), 0xAA);
  EXPECT_EQ(bits.Get(1), tcBitstream::kEndOfInput);
}

// ---- Streams made by an independent encoder --------------------------------

class IndependentStreams : public ::testing::TestWithParam<const char*> {};

TEST_P(IndependentStreams, DecodeByteForByte) {
  const std::string name = GetParam();
  const Decoded d = explodeAll(testsupport::readFile(testsupport::fixture("dcl/" + name + ".imp")));
  EXPECT_EQ(d.out, testsupport::readFile(testsupport::fixture("dcl/" + name + ".out")));
  EXPECT_EQ(d.result.state, name.starts_with("truncated") ? tcExploder::State::EndOfInput : tcExploder::State::EndMark);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, IndependentStreams,
                         ::testing::Values("aiai", "text-1024", "text-2048", "text-4096", "binary-4096", "random-1024",
                                           "runs-2048", "empty-1024", "truncated-2048"));

TEST(IndependentStreams, RefusedOnesGiveTheirMessages) {
  const std::pair<const char*, const char*> cases[] = {
      {"coded-literals", "Error: Variable-length literals are not supported."},
      {"bad-dict-byte", "Error: Bad second header byte."},
      {"bad-header", "Error: Bad header."},
  };
  for (const auto& [name, message] : cases) {
    const Decoded d = explodeAll(testsupport::readFile(testsupport::fixture(std::string("dcl/") + name + ".imp")));
    EXPECT_EQ(d.result.state, tcExploder::State::Failed) << name;
    EXPECT_EQ(explodeErrorMessage(d.result.error), message) << name;
  }
}

TEST(IndependentStreams, LimitBelowTheOutputStopsAtTheLimit) {
  const Bytes expected = testsupport::readFile(testsupport::fixture("dcl/binary-4096.out"));
  for (std::uint64_t limit : {0ull, 1ull, 4095ull, 4096ull, 123457ull}) {
    const Decoded d = explodeAll(testsupport::readFile(testsupport::fixture("dcl/binary-4096.imp")), limit);
    ASSERT_EQ(d.out.size(), limit);
    EXPECT_TRUE(std::equal(d.out.begin(), d.out.end(), expected.begin())) << limit;
  }
}

}  // namespace
}  // namespace zen::archive
