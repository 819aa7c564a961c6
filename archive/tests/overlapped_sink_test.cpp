// Decoding on one thread while a second one checks and writes: the blocks
// reach the final sink whole and in order, a refused block stops the member
// the same way as without the second thread, and the sink serves the next
// member afterwards.

#include "archive/overlapped_sink.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <thread>

#include "archive/implode.h"
#include "archive/zip_directory.h"
#include "archive/zip_member_decoder.h"
#include "archive/zip_wrapper.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::archive {
namespace {

using testsupport::Bytes;

Bytes patterned(std::size_t size) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i % 251 < 120 ? 'a' + i % 7 : i * 31 >> 3);
  return out;
}

TEST(OverlappedSink, BlocksArriveWholeAndInOrderWhateverTheConsumersPace) {
  OverlappedSink sink;
  for (const int delayUs : {0, 300}) {  // a consumer faster, then slower, than the producer
    Bytes received;
    sink.begin([&](std::span<const std::uint8_t> block) {
      if (delayUs) std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
      received.insert(received.end(), block.begin(), block.end());
      return true;
    });
    const Bytes all = patterned(200 * 1000);
    Bytes reused(7001);  // the producer overwrites its block after every put
    for (std::size_t at = 0; at < all.size(); at += reused.size()) {
      const std::size_t n = std::min(reused.size(), all.size() - at);
      std::copy_n(all.begin() + static_cast<std::ptrdiff_t>(at), n, reused.begin());
      ASSERT_TRUE(sink.put({reused.data(), n}));
    }
    ASSERT_TRUE(sink.end());
    EXPECT_EQ(received, all) << "consumer delay " << delayUs << " us";
  }
}

TEST(OverlappedSink, ARefusedBlockStopsTheMemberAndTheNextOneStartsAfresh) {
  OverlappedSink sink;
  int calls = 0;
  sink.begin([&](std::span<const std::uint8_t>) { return ++calls < 3; });
  const Bytes block(100, 1);
  int accepted = 0;
  while (accepted < 50 && sink.put(block)) ++accepted;
  EXPECT_FALSE(sink.end());
  EXPECT_EQ(calls, 3) << "nothing reaches the consumer after it refused";
  EXPECT_LE(accepted, 5) << "the producer hears of the refusal within two blocks";

  int next = 0;
  sink.begin([&](std::span<const std::uint8_t> b) { return next += static_cast<int>(b.size()), true; });
  EXPECT_TRUE(sink.put(block));
  EXPECT_TRUE(sink.end());
  EXPECT_EQ(next, 100);
}

// An imploded member of several decoder blocks, decoded with and without
// the second thread.
class OverlappedMember : public ::testing::Test {
 protected:
  void SetUp() override {
    content = patterned(700 * 1000);
    const auto crc = static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), content.data(), static_cast<uInt>(content.size())));
    testsupport::writeFile(dir / "m.zip", buildZipWrapper("m.bin", implode(content, 4096),
                                                          static_cast<std::uint32_t>(content.size()), crc));
    file = std::fopen((dir / "m.zip").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    ZipDirectory directory(file);
    ASSERT_TRUE(directory.next(entry));
    ASSERT_TRUE(directory.dataOffset(entry, dataOffset));
  }
  void TearDown() override {
    if (file) std::fclose(file);
  }
  testsupport::TempDir dir;
  Bytes content;
  std::FILE* file = nullptr;
  ZipEntry entry;
  std::uint64_t dataOffset = 0;
};

TEST_F(OverlappedMember, GivesTheSameBytesAndChecksTheSameCrc) {
  OverlappedSink overlapped;
  for (const bool damagedCrc : {false, true}) {
    ZipEntry e = entry;
    if (damagedCrc) e.crc32 ^= 1;
    Bytes out;
    const DecodeResult r = decodeMember(file, dataOffset, e, [&](std::span<const std::uint8_t> b) {
      out.insert(out.end(), b.begin(), b.end());
      return true;
    }, &overlapped);
    EXPECT_EQ(r.status, damagedCrc ? DecodeStatus::CrcMismatch : DecodeStatus::Ok);
    EXPECT_EQ(r.crc32, entry.crc32);
    EXPECT_EQ(out, content);
  }
}

TEST_F(OverlappedMember, AWriteFailureIsReportedAsOne) {
  OverlappedSink overlapped;
  for (const int failAt : {1, 2, 3}) {  // the first, a middle and the last block
    int blocks = 0;
    const DecodeResult r =
        decodeMember(file, dataOffset, entry, [&](std::span<const std::uint8_t>) { return ++blocks < failAt; }, &overlapped);
    EXPECT_EQ(r.status, DecodeStatus::WriteFailed) << "failing block " << failAt;
    EXPECT_EQ(blocks, failAt) << "no block is handed on after the failure";
  }
}

}  // namespace
}  // namespace zen::archive
