// A member too large to hold is read page by page: whatever the order of the
// pages asked for (on, back inside the decoder's window, back before it, past
// the end), each reads as the member's own bytes; a broken stream reads as
// zeros after the fault. A jump costs at most the decoding from the last
// restart point before the page, and the pages can be decoded on a thread
// of their own (PagesInBackground).

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdio>
#include <memory>
#include <random>

#include "archive/byte_stream.h"
#include "archive/explode.h"
#include "archive/implode.h"
#include "archive/pak_directory.h"
#include "archive/pak_writer.h"
#include "explorer/member_pages.h"
#include "explorer/pages_in_background.h"
#include "testsupport/temp_dir.h"

namespace zen::explorer {
namespace {

using testsupport::Bytes;

// Text-like bytes with repeats, so that the implode stream has matches.
Bytes memberBytes(std::size_t size) {
  Bytes bytes(size);
  std::mt19937 random(7);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = i >= 64 && random() % 4 ? bytes[i - 1 - random() % 64] : static_cast<std::uint8_t>('a' + random() % 26);
  return bytes;
}

class MemberPages_ : public ::testing::Test {
 protected:
  // An archive of the member `name` holding `data` (an implode stream of
  // `original` bytes, or stored), opened as archive().
  archive::PakEntry write(const std::string& name, Bytes data, std::uint32_t original) {
    testsupport::writeFile(path(), archive::buildPak({{name, std::move(data), original}}));
    file.reset(std::fopen(path().c_str(), "rb"));
    archive::PakDirectoryReader reader(file.get());
    archive::PakEntry entry;
    EXPECT_TRUE(reader.next(entry));
    return entry;
  }
  std::string path() const { return (dir.path() / "a.pak").string(); }
  int archive() const { return ::fileno(file.get()); }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, &std::fclose};
  testsupport::TempDir dir;
};

TEST_F(MemberPages_, EveryPageReadsAsTheMembersBytesInAnyOrder) {
  const Bytes member = memberBytes(300'000);
  constexpr std::size_t kWindow = 16 << 10;
  struct Case {
    const char* name;
    bool imploded;
    std::uint64_t restartEvery;
  };
  for (const Case& c : {Case{"imploded.txt", true, MemberPages::kRestartEvery}, Case{"imploded.txt", true, 5000},
                        Case{"stored.txt", false, MemberPages::kRestartEvery}}) {
    SCOPED_TRACE(c.restartEvery);
    const archive::PakEntry entry = write(c.name, c.imploded ? archive::implode(member, 4096) : member,
                                          static_cast<std::uint32_t>(member.size()));
    ASSERT_EQ(entry.isStored(), !c.imploded);
    MemberPages pages(archive(), entry, kWindow, c.restartEvery);
    ASSERT_EQ(pages.size(), member.size());
    // On page by page, a jump ahead, back inside the window, back before it,
    // the last partial page, and past the end.
    const std::uint64_t offsets[] = {0, 256, 512, 200'000, 200'000 - 8192, 1000, 299'904, 299'990, 300'000, 400'000};
    for (std::uint64_t offset : offsets) {
      Bytes page(256, 0xEE);
      const std::size_t count = pages.read(offset, page);
      const std::size_t inside = offset < member.size() ? std::min<std::size_t>(256, member.size() - offset) : 0;
      ASSERT_EQ(count, inside) << c.name << " at " << offset;
      Bytes expected(256, 0);
      std::copy_n(member.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(offset, member.size())), inside,
                  expected.begin());
      EXPECT_EQ(page, expected) << c.name << " at " << offset;
    }
    if (c.imploded) {
      EXPECT_EQ(pages.decoderStarts(), 2) << "only the jump back before the window starts again";
    }
  }
}

TEST_F(MemberPages_, APageAsLargeAsTheWindowIsRead) {
  const Bytes member = memberBytes(20'000);
  const archive::PakEntry entry = write("imploded.txt", archive::implode(member, 4096), static_cast<std::uint32_t>(member.size()));
  MemberPages pages(archive(), entry, 8192);
  for (const std::uint64_t offset : {0u, 10'000u}) {  // from the start, and ahead of what is decoded
    Bytes page(8192, 0xEE);
    ASSERT_EQ(pages.read(offset, page), page.size()) << offset;
    EXPECT_TRUE(std::equal(page.begin(), page.end(), member.begin() + static_cast<std::ptrdiff_t>(offset))) << offset;
  }
}

TEST_F(MemberPages_, AStreamThatEndsEarlyReadsAsZerosAfterItsEnd) {
  const Bytes member = memberBytes(100'000);
  const Bytes stream = archive::implode(member, 2048);
  struct Case {
    const char* what;
    Bytes stream;
    std::uint64_t decodable;  // how far it goes
  };
  // One cut in the middle, one whole (with its end mark) under an entry that
  // claims more.
  const Case cases[] = {{"cut", Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2)), 0},
                        {"ended", stream, member.size()}};
  for (Case c : cases) {
    if (c.decodable == 0) {
      archive::MemoryStream source(c.stream);
      archive::explodeStream(source, member.size(), [&](auto block) { return (c.decodable += block.size()) > 0; });
    }
    ASSERT_GT(c.decodable, 10'000u);
    const archive::PakEntry entry = write("early.txt", c.stream, static_cast<std::uint32_t>(member.size() + 50'000));
    MemberPages pages(archive(), entry, 8192);
    // Past the end; the oldest bytes the window keeps and those just before
    // the end; across it; the start again.
    const std::pair<std::uint64_t, std::size_t> reads[] = {{0, 256},
                                                           {c.decodable + 40'000, 0},
                                                           {c.decodable - 8192, 256},
                                                           {c.decodable - 300, 256},
                                                           {c.decodable - 100, 100},
                                                           {256, 256}};
    for (const auto& [offset, count] : reads) {
      Bytes page(256, 0xEE);
      ASSERT_EQ(pages.read(offset, page), count) << c.what << " at " << offset;
      Bytes expected(256, 0);
      std::copy_n(member.begin() + static_cast<std::ptrdiff_t>(offset), count, expected.begin());
      EXPECT_EQ(page, expected) << c.what << " at " << offset;
    }
  }
}

// The pages read the archive they were given, though its name now holds
// another file (a save over it, an updater).
TEST_F(MemberPages_, ReadTheArchiveOpenedThoughItsNameNowHoldsAnother) {
  const Bytes member = memberBytes(20'000);
  const archive::PakEntry entry = write("imploded.txt", archive::implode(member, 4096), static_cast<std::uint32_t>(member.size()));
  testsupport::replaceFile(path(), archive::buildPak({{"imploded.txt", archive::implode(Bytes(20'000, 'n'), 4096), 20'000}}));
  MemberPages pages(archive(), entry, 8192);
  Bytes page(256);
  ASSERT_EQ(pages.read(10'000, page), page.size());
  EXPECT_TRUE(std::equal(page.begin(), page.end(), member.begin() + 10'000));
}

// Once the decoder has passed a place, a page anywhere costs at most the
// decoding from the restart point before it, back or ahead of the decoder.
TEST_F(MemberPages_, AJumpDecodesFromTheLastRestartPointBeforeThePage) {
  const Bytes member = memberBytes(300'000);
  constexpr std::uint64_t kEvery = 32 << 10;
  const archive::PakEntry entry = write("imploded.txt", archive::implode(member, 4096), static_cast<std::uint32_t>(member.size()));
  MemberPages pages(archive(), entry, 16 << 10, kEvery);
  for (const std::uint64_t offset : {299'900u, 150'000u, 280'000u, 40'000u, 10u}) {
    const std::uint64_t before = pages.decodedBytes();
    Bytes page(256, 0xEE);
    const std::size_t count = pages.read(offset, page);
    ASSERT_EQ(count, std::min<std::size_t>(256, member.size() - offset)) << offset;
    EXPECT_TRUE(std::equal(page.begin(), page.begin() + static_cast<std::ptrdiff_t>(count),
                           member.begin() + static_cast<std::ptrdiff_t>(offset))) << offset;
    if (offset != 299'900u) {
      EXPECT_LE(pages.decodedBytes() - before, kEvery + 4096) << offset;
    }
  }
  EXPECT_EQ(pages.decoderStarts(), 2) << "from the first byte: at first, and for a page before the first point";
}

// Off the caller's thread: a page not held is "not ready", decoded on the
// source's own thread and reported there; a page asked for meanwhile takes
// the place of the one before.
TEST_F(MemberPages_, InTheBackgroundAPageNotHeldIsDecodedAndReported) {
  const Bytes member = memberBytes(300'000);
  const archive::PakEntry entry = write("imploded.txt", archive::implode(member, 4096), static_cast<std::uint32_t>(member.size()));
  PagesInBackground pages(std::make_unique<MemberPages>(archive(), entry, 16 << 10, 32 << 10));
  std::mutex mutex;
  std::condition_variable reported;
  int reports = 0;
  std::thread::id reportedOn;
  pages.setOnReady([&] {
    std::lock_guard lock(mutex);
    ++reports;
    reportedOn = std::this_thread::get_id();
    reported.notify_all();
  });
  const auto waitUntilReady = [&](std::uint64_t offset) {
    std::unique_lock lock(mutex);
    return reported.wait_for(lock, std::chrono::seconds(30), [&] { return reports > 0 && pages.readyAt(offset, 256); });
  };
  const auto readsAsMember = [&](std::uint64_t offset) {
    Bytes page(256);
    return pages.read(offset, page) == 256 && std::equal(page.begin(), page.end(), member.begin() + static_cast<std::ptrdiff_t>(offset));
  };

  EXPECT_FALSE(pages.readyAt(250'000, 256));
  ASSERT_TRUE(waitUntilReady(250'000));
  EXPECT_NE(reportedOn, std::this_thread::get_id());
  EXPECT_TRUE(readsAsMember(250'000));

  {
    std::lock_guard lock(mutex);
    reports = 0;
  }
  EXPECT_FALSE(pages.readyAt(100, 256));  // before the window, then superseded...
  EXPECT_FALSE(pages.readyAt(200'000, 256));  // ...by a page the decoder has passed
  ASSERT_TRUE(waitUntilReady(200'000));
  EXPECT_TRUE(readsAsMember(200'000));
}

}  // namespace
}  // namespace zen::explorer
