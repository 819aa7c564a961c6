#include "archive/implode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "archive/explode.h"
#include "archive/tests/reference_explode.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::archive {
namespace {

using testsupport::Bytes;

Bytes explodeAll(const Bytes& stream, tcExploder::State* state = nullptr) {
  MemoryStream source(stream);
  Bytes out;
  const ExplodeResult r = explodeStream(source, ~std::uint64_t{0}, [&](auto block) {
    out.insert(out.end(), block.begin(), block.end());
    return true;
  });
  if (state) *state = r.state;
  return out;
}

Bytes randomBytes(std::size_t n, unsigned seed, unsigned alphabet = 256) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng() % alphabet);
  return b;
}

Bytes text(std::size_t n) {
  static const char* words[] = {"the ", "archive ", "member ", "of ", "game ", "palette ", "mesh ", "and ", "\r\n"};
  std::mt19937 rng(7);
  std::string s;
  while (s.size() < n) s += words[rng() % 9];
  s.resize(n);
  return Bytes(s.begin(), s.end());
}

struct Input {
  std::string name;
  Bytes bytes;
};

std::vector<Input> inputs() {
  Bytes all256(256);
  for (int i = 0; i < 256; ++i) all256[i] = static_cast<std::uint8_t>(i);
  Bytes mixed = text(30000);
  const Bytes noise = randomBytes(30000, 3);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  std::vector<Input> v{
      {"empty", {}},
      {"one byte", {0x41}},
      {"two bytes", {0x00, 0x00}},
      {"all byte values", all256},
      {"all byte values twice", [&] { Bytes b = all256; b.insert(b.end(), all256.begin(), all256.end()); return b; }()},
      {"long run", Bytes(100000, 'z')},
      {"random", randomBytes(70000, 1)},
      {"small alphabet", randomBytes(70000, 2, 3)},
      {"text", text(200000)},
      {"text and noise", mixed},
  };
  for (const char* fixture : {"text-4096", "binary-4096", "random-1024", "runs-2048", "aiai"})
    v.push_back({fixture, testsupport::readFile(testsupport::fixture(std::string("dcl/") + fixture + ".out"))});
  for (std::size_t n : {517u, 518u, 519u, 520u, 1036u, 4095u, 4096u, 4097u, 8193u, 16384u, 16385u, 40000u})
    v.push_back({"period " + std::to_string(n), [n] {
                   Bytes b = randomBytes(n, 9);
                   Bytes r;
                   for (int i = 0; i < 4; ++i) r.insert(r.end(), b.begin(), b.end());
                   return r;
                 }()});
  return v;
}

// Every stream is read back by our decoder and by the bit-by-bit reference one.
TEST(Implode, RoundTripsAtEveryDictionarySizeAndLevel) {
  for (ImplodeLevel level : {ImplodeLevel::Default, ImplodeLevel::Smallest})
    for (unsigned dictionary : {1024u, 2048u, 4096u})
      for (const Input& in : inputs()) {
        SCOPED_TRACE(in.name + " at " + std::to_string(dictionary) + (level == ImplodeLevel::Smallest ? ", smallest" : ""));
        const Bytes stream = implode(in.bytes, dictionary, level);
        ASSERT_GE(stream.size(), 2u);
        EXPECT_EQ(stream[0], 0);
        EXPECT_EQ(stream[1], dictionary == 1024 ? 4 : dictionary == 2048 ? 5 : 6);
        tcExploder::State state;
        EXPECT_TRUE(explodeAll(stream, &state) == in.bytes);
        EXPECT_EQ(state, tcExploder::State::EndMark);
        const auto reference = reference::explode(stream);
        ASSERT_TRUE(reference.has_value());
        EXPECT_TRUE(*reference == in.bytes);
      }
}

TEST(Implode, PiecesOfAnySizeGiveTheSameStream) {
  const Bytes data = text(300000);
  for (ImplodeLevel level : {ImplodeLevel::Default, ImplodeLevel::Smallest}) {
    const Bytes whole = implode(data, 4096, level);
    Bytes pieces;
    Imploder imploder(4096, [&](auto block) { pieces.insert(pieces.end(), block.begin(), block.end()); }, level);
    std::mt19937 rng(5);
    for (std::size_t at = 0; at < data.size();) {
      const std::size_t n = std::min<std::size_t>(rng() % 5000, data.size() - at);
      imploder.write({data.data() + at, n});
      at += n;
    }
    imploder.finish();
    EXPECT_EQ(pieces, whole);
  }
}

// An encoder started again, after a stream of its own or in the middle of
// one, writes what a new one would.
TEST(Implode, RestartedEncoderWritesWhatANewOneWould) {
  const Bytes first = text(90000), second = randomBytes(3000, 6);
  const Bytes again = [&] {
    Bytes b = text(70000);
    b.insert(b.end(), second.begin(), second.end());
    return b;
  }();
  for (ImplodeLevel level : {ImplodeLevel::Default, ImplodeLevel::Smallest}) {
    Bytes stream;
    Imploder imploder(2048, [&](auto block) { stream.insert(stream.end(), block.begin(), block.end()); }, level);
    imploder.write(first);
    imploder.finish();
    EXPECT_EQ(stream, implode(first, 2048, level));
    for (const Bytes* next : {&again, &second}) {
      imploder.write(first);  // left unfinished
      Bytes restarted;
      imploder.restart([&](auto block) { restarted.insert(restarted.end(), block.begin(), block.end()); });
      imploder.write(*next);
      imploder.finish();
      EXPECT_EQ(restarted, implode(*next, 2048, level));
    }
  }
}

// The smallest level weighs every element's bits; only its chunk ends (no
// match crosses one) can cost it a few bytes against the default, on long runs.
TEST(Implode, SmallestLevelIsSmaller) {
  std::size_t fastTotal = 0, smallestTotal = 0;
  for (const Input& in : inputs()) {
    const std::size_t fast = implode(in.bytes, 4096).size();
    const std::size_t smallest = implode(in.bytes, 4096, ImplodeLevel::Smallest).size();
    EXPECT_LE(smallest, fast + fast / 100 + 8) << in.name;
    fastTotal += fast;
    smallestTotal += smallest;
  }
  EXPECT_LT(smallestTotal, fastTotal);
  const Bytes words = text(200000);
  EXPECT_LT(static_cast<double>(implode(words, 4096, ImplodeLevel::Smallest).size()),
            0.99 * static_cast<double>(implode(words, 4096).size()));
}

// The smallest level's choice where a literal's 9 bits decide it. With a
// 2048-byte dictionary, "PQRS" after "QRSxyPQ" is either two two-byte
// matches ("PQ" 2 back: 8 bits, "RS" 8 back: 10) or a literal and a
// three-byte match ("QRS" 8 back: 10 bits), 18 bits against 19. The other 14
// bytes are literals: 2 header bytes, then 14 * 9 + 18 bits and the 16 of
// the end mark make 20 bytes exactly; one bit more would take a 23rd byte.
TEST(Implode, SmallestLevelWeighsALiteralAtNineBits) {
  const std::string in = "abcdefgQRSxyPQPQRS";
  const Bytes bytes(in.begin(), in.end());
  const Bytes stream = implode(bytes, 2048, ImplodeLevel::Smallest);
  EXPECT_EQ(stream.size(), 22u);
  EXPECT_EQ(explodeAll(stream), bytes);
}

TEST(Implode, CompressesRunsAndText) {
  EXPECT_LT(implode(Bytes(100000, 'z'), 4096).size(), 700u);
  EXPECT_LT(implode(text(200000), 4096).size(), 200000u / 3);
  // Incompressible data grows by the literal flags only: 9 bits a byte.
  EXPECT_LE(implode(randomBytes(10000, 4), 1024).size(), 10000u * 9 / 8 + 8);
}

TEST(Implode, RefusesOtherDictionarySizes) {
  EXPECT_THROW(Imploder(512, [](auto) {}), std::invalid_argument);
  EXPECT_THROW(Imploder(8192, [](auto) {}), std::invalid_argument);
}

// The streams of an independent encoder: our decoder reads ours, and ours are
// about as small.
TEST(Implode, ComparesWithAnIndependentEncoder) {
  struct Case {
    const char* name;
    unsigned dictionary;
  };
  for (const Case& c : {Case{"text-1024", 1024}, {"text-2048", 2048}, {"text-4096", 4096}, {"binary-4096", 4096},
                        {"random-1024", 1024}, {"runs-2048", 2048}, {"empty-1024", 1024}, {"aiai", 1024}}) {
    const Bytes original = testsupport::readFile(testsupport::fixture(std::string("dcl/") + c.name + ".out"));
    const auto theirs = std::filesystem::file_size(testsupport::fixture(std::string("dcl/") + c.name + ".imp"));
    const Bytes ours = implode(original, c.dictionary);
    EXPECT_EQ(explodeAll(ours), original) << c.name;
    EXPECT_LE(static_cast<double>(ours.size()), 1.05 * static_cast<double>(theirs)) << c.name << ": ours " << ours.size() << ", theirs " << theirs;
  }
}

}  // namespace
}  // namespace zen::archive
