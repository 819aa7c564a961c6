// Damaged archives and streams: every reader must end cleanly, never read or
// write out of bounds (the sanitizer build checks), and never produce more
// than it was asked for.

#include <gtest/gtest.h>

#include <random>

#include "archive/explode.h"
#include "archive/pak_directory.h"
#include "archive/path_helpers.h"
#include "archive/zip_wrapper.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::archive {
namespace {

using testsupport::Bytes;

// Overwrites one to eight random positions with random bytes, then about one call in four
// truncates to a random length from 0 to the full size; taking the bytes by value leaves the
// caller's copy intact.
Bytes mutate(Bytes bytes, std::mt19937& rng) {
  const int changes = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < changes && !bytes.empty(); ++i) bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
  if (rng() % 4 == 0) bytes.resize(rng() % (bytes.size() + 1));
  return bytes;
}

TEST(Mutation, DamagedStreamsEndWithinTheirLimit) {
  std::mt19937 rng(2024);
  for (const char* name : {"text-1024", "binary-4096", "runs-2048"}) {
    const Bytes original = testsupport::readFile(testsupport::fixture(std::string("dcl/") + name + ".imp"));
    for (int round = 0; round < 150; ++round) {
      const Bytes damaged = mutate(original, rng);
      // A limit from 1 to 400000, so some rounds cap the output below what the stream would give.
      const std::uint64_t limit = 1 + rng() % 400000;
      MemoryStream source(damaged);
      std::uint64_t produced = 0;
      const ExplodeResult r = explodeStream(source, limit, [&](auto block) {
        produced += block.size();
        return true;
      });
      // Whatever the damage, the decoder must stop within the limit and report exactly the bytes
      // the sink received.
      ASSERT_LE(produced, limit);
      ASSERT_EQ(produced, r.produced);
    }
  }
}

TEST(Mutation, DamagedArchivesAreReadAndExtractedSafely) {
  const Bytes original = testsupport::readFile(testsupport::fixture("game/sample.pak"));
  testsupport::TempDir dir;
  const std::string pak = (dir / "m.pak").string();
  std::filesystem::create_directory(dir / "out");
  const std::string dest = (dir / "out").string() + "/";
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    testsupport::writeFile(pak, mutate(original, rng));
    const auto directory = readPakDirectory(pak);
    // A mutation that leaves no readable directory is skipped; only directories that read are
    // extracted.
    if (!directory) continue;
    // The entry count may not exceed the original file's size divided by the fixed entry size; a
    // larger count would mean entries made up from nothing.
    ASSERT_LE(directory->entries.size(), original.size() / kPakEntryFixedSize);
    for (const PakEntry& e : directory->entries) {
      if (ExtractMember(dest, pak, e.name, e.packedSize, e.originalSize, e.offset)) {
        // A member is only written under a plain file name, so no path can lead out of dest.
        ASSERT_TRUE(isPlainFileName(e.name));
      }
    }
  }
  // Nothing was written beside the destination folder.
  std::set<std::string> beside;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) beside.insert(entry.path().filename());
  EXPECT_EQ(beside, (std::set<std::string>{"m.pak", "out"}));
}

}  // namespace
}  // namespace zen::archive
