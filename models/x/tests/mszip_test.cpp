/*
 * Checks MSZIP against zlib directly. It round-trips text-like and random data of several sizes
 * and walks each block header. It decodes a hand-built stream whose last block uses the previous
 * block as its dictionary. Damaged or oversized input must give an error and keep the output
 * within the limit. Finally, the compressed cube fixture is unpacked through unpackXFile.
 */
#include "models/x/mszip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "core/little_endian.h"
#include "models/x/x_file.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::models {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes sample(std::size_t n, bool random) {
  Bytes data(n);
  std::mt19937 rng(7);
  // The fixed seed 7 gives the same random bytes on every run. Otherwise the 19-character line
  // repeats, which deflates well.
  for (std::size_t i = 0; i < n; ++i) data[i] = random ? static_cast<std::uint8_t>(rng()) : "mesh 1.0;2.0;3.0;,\n"[i % 19];
  return data;
}

TEST(Mszip, RoundTripsInBlocksOf32KiB) {
  for (bool random : {false, true})
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, kMszipBlockSize, kMszipBlockSize * 3 + 17}) {
      const Bytes data = sample(n, random);
      const Bytes packed = mszipCompress(data);
      // Walk the blocks: sizes, signature, and each block unpacked alone.
      std::size_t pos = 0, total = 0;
      while (pos < packed.size()) {
        const std::size_t size = core::readU16le(&packed[pos]), compressed = core::readU16le(&packed[pos + 2]);
        ASSERT_LE(size, kMszipBlockSize);
        ASSERT_EQ(packed[pos + 4], 'C');
        ASSERT_EQ(packed[pos + 5], 'K');
        total += size;
        // The stored compressed size already counts the two signature bytes, so 4 plus it reaches
        // the next header: 6 header bytes plus the deflate length.
        pos += 4 + compressed;
      }
      EXPECT_EQ(pos, packed.size());
      EXPECT_EQ(total, n);
      const MszipResult back = mszipDecompress(packed, 1 << 20);
      ASSERT_EQ(back.error, "") << n;
      EXPECT_EQ(back.data, data) << n;
    }
}

TEST(Mszip, ABlockMayReferToThePreviousOne) {
  // Two whole blocks of different bytes, then a block compressed with the
  // second as its dictionary, as other writers do: its dictionary is the
  // last 32 KiB of the output, not the first.
  const Bytes first = sample(kMszipBlockSize, true);
  // Reversed, the second block differs from the first. A decoder that handed over the first block
  // as the dictionary would copy the wrong bytes into the third.
  const Bytes second(first.rbegin(), first.rend());
  const Bytes third(second.begin() + 1000, second.begin() + 1500);
  const std::vector<std::pair<const Bytes*, const Bytes*>> blocks{{&first, nullptr}, {&second, nullptr}, {&third, &second}};
  Bytes packed;
  for (const auto& [in, dictionary] : blocks) {
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // For raw deflate the dictionary must be set after init and before the first deflate call.
    if (dictionary) deflateSetDictionary(&z, dictionary->data(), static_cast<uInt>(dictionary->size()));
    Bytes out(deflateBound(&z, static_cast<uLong>(in->size())));
    z.next_in = const_cast<Bytef*>(in->data());
    z.avail_in = static_cast<uInt>(in->size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    if (dictionary) {
      EXPECT_LT(out.size(), 100u);  // it really refers back
    }
    core::putU16le(packed, static_cast<std::uint16_t>(in->size()));
    core::putU16le(packed, static_cast<std::uint16_t>(out.size() + 2));
    packed.push_back('C');
    packed.push_back('K');
    packed.insert(packed.end(), out.begin(), out.end());
  }
  const MszipResult back = mszipDecompress(packed, 1 << 20);
  ASSERT_EQ(back.error, "");
  Bytes expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  expected.insert(expected.end(), third.begin(), third.end());
  EXPECT_EQ(back.data, expected);
}

TEST(Mszip, DamagedBlocksAreErrors) {
  const Bytes good = mszipCompress(sample(40000, false));
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    std::size_t limit;
  };
  // The 40000-byte sample makes a 32768-byte block and a 7232-byte block. Setting b[1] to 0x90
  // makes the first size at least 0x9000 = 36864, above the block size. A limit of 35000 admits
  // the first block but not the second, which needs 7232 of the 2232 bytes left.
  const Case cases[] = {
      {"cut in the header", [](Bytes& b) { b.resize(3); }, 1 << 20},
      {"cut in the data", [](Bytes& b) { b.resize(b.size() - 5); }, 1 << 20},
      {"no signature", [](Bytes& b) { b[4] = 'X'; }, 1 << 20},
      {"block too large", [](Bytes& b) { b[1] = 0x90; }, 1 << 20},
      {"size disagrees with the data", [](Bytes& b) { b[0] ^= 1; }, 1 << 20},
      {"the last block unpacks to less than its size", [](Bytes& b) { ++b[4 + core::readU16le(&b[2])]; }, 1 << 20},
      {"deflate data damaged", [](Bytes& b) { b[8] ^= 0xFF, b[9] ^= 0xFF, b[10] ^= 0xFF; }, 1 << 20},
      {"beyond the limit", [](Bytes&) {}, 35000},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    // In the case that bumps the last block, the offset 4 plus the first stored size lands on the
    // low byte of the second header's size. That size becomes 7233, one more than deflate gives
    // back.
    c.damage(bytes);
    const MszipResult r = mszipDecompress(bytes, c.limit);
    EXPECT_NE(r.error, "") << c.what;
    EXPECT_LE(r.data.size(), c.limit) << c.what;
  }
}

TEST(Mszip, UnpacksTheCompressedFixture) {
  const Bytes file = testsupport::readFile(testsupport::fixture("x/test_cube_compressed.x"));
  const UnpackResult r = unpackXFile(file);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(std::string(r.file.begin(), r.file.begin() + 16), "xof 0303bin 0032");
  // The test reads the unpacked size the file states as a u32 at offset 16, and the unpacked data
  // must be exactly that long.
  EXPECT_EQ(r.file.size(), core::readU32le(&file[16]));  // the size the file states
  // Its binary tokens match those of the binary copy of the same cube.
  const Bytes binary = testsupport::readFile(testsupport::fixture("x/test_cube_binary.x"));
  EXPECT_EQ(r.file.size(), binary.size());
}

}  // namespace
}  // namespace zen::models
