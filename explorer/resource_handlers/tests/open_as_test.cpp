// Open as through the class registry: a resource whose header's magic or
// class is zeroed opens as the class the user chose and shows exactly what
// the intact file shows; the handler's other checks still refuse bytes that
// are not of that kind, saying why.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/resource_header.h"
#include "explorer/resource_handlers/resource_handlers.h"
#include "testsupport/fixtures.h"
#include "testsupport/port_fakes.h"
#include "testsupport/temp_dir.h"

namespace zen::explorer {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A registry with the explorer's handlers, and all that a Show leaves behind.
struct Shown {
  testsupport::ScriptedFileDialog dialog;
  testsupport::ScriptedMessageBoxes messages;
  testsupport::MemoryReportPane report;
  testsupport::MemoryMemberList list;
  core::MemoryPicture picture;
  core::CVeskFiles registry;
  bool initialized = false;

  Shown() { registerResourceHandlers(registry, {&dialog, &messages, &report}); }

  // Initialize (as `classId` when given) and Show.
  void open(const fs::path& path, std::optional<std::uint32_t> classId) {
    initialized = classId ? registry.InitializeAs(path.string(), *classId, &picture, &list)
                          : registry.Initialize(path.string(), &picture, &list);
    if (!initialized) return;
    if (registry.Height() > 0) picture.resize(registry.Width(), registry.Height());
    registry.Show(&picture);
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> texts;
    for (int i = 0; i < list.count(); ++i) texts.push_back(list.row(i).text + "|" + list.row(i).subItems[0]);
    return texts;
  }
};

struct KindCase {
  const char* sample;
  std::uint32_t classId;
};

std::ostream& operator<<(std::ostream& out, const KindCase& c) { return out << c.sample; }

class OpenAsKind : public ::testing::TestWithParam<KindCase> {
 protected:
  testsupport::TempDir dir;
};

// Zeroing the magic (bytes 0-3) or the class (bytes 4-7) leaves a file that
// opens as the chosen class and shows what the intact one does.
TEST_P(OpenAsKind, ADamagedIdentityShowsAsTheIntactFile) {
  const KindCase& c = GetParam();
  const Bytes intact = readBytes(testsupport::fixture(c.sample));
  Shown original;
  original.open(testsupport::fixture(c.sample), std::nullopt);
  ASSERT_TRUE(original.initialized);

  for (std::size_t zeroed : {0u, 4u}) {
    SCOPED_TRACE(zeroed == 0 ? "magic zeroed" : "class zeroed");
    Bytes damaged = intact;
    std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(zeroed), 4, std::uint8_t{0});
    const fs::path path = dir.path() / ("damaged" + std::to_string(zeroed) + ".dat");
    writeBytes(path, damaged);

    Shown plain;
    plain.open(path, std::nullopt);
    EXPECT_TRUE(!plain.initialized || plain.registry.Extension().empty()) << "recognised without Open as";

    Shown as;
    as.open(path, c.classId);
    ASSERT_TRUE(as.initialized) << as.registry.Refusal();
    EXPECT_EQ(as.registry.Id(), static_cast<std::int32_t>(c.classId));
    EXPECT_EQ(as.registry.Information(), original.registry.Information());
    EXPECT_EQ(as.picture.width(), original.picture.width());
    EXPECT_EQ(as.picture.height(), original.picture.height());
    EXPECT_TRUE(as.picture.pixels() == original.picture.pixels()) << "the drawn pixels differ";
    EXPECT_EQ(as.rows(), original.rows());
    EXPECT_EQ(as.report.text(), original.report.text());
  }
}

INSTANTIATE_TEST_SUITE_P(HandlerKinds, OpenAsKind,
                         ::testing::Values(KindCase{"game/rose.btm", core::class_id::kPlanarBitmap},
                                           KindCase{"game/rose.plt", core::class_id::kPalette},
                                           KindCase{"game/sample.pak", core::class_id::kPak},
                                           KindCase{"game/cube.msh", core::class_id::kMesh},
                                           KindCase{"game/wuson.amh", core::class_id::kAMesh}));

// Bytes that are no such resource: refused by the handler's own checks, with
// its reason.
TEST(OpenAs, ATextIsRefusedByTheHandlersOtherChecks) {
  testsupport::TempDir dir;
  const fs::path text = dir.path() / "notes.txt";
  std::string words;
  for (int i = 0; i < 20; ++i) words += "These are notes, no picture and no mesh at all.\n";
  writeBytes(text, Bytes(words.begin(), words.end()));

  struct Refusal {
    std::uint32_t classId;
    const char* says;
  };
  for (const Refusal& r : {Refusal{core::class_id::kPlanarBitmap, "pixel block"},
                           Refusal{core::class_id::kMesh, "section header"},
                           Refusal{core::class_id::kAMesh, "section header"},
                           Refusal{0x0055388B, "no handler"}}) {  // a class the table names without a handler
    Shown as;
    as.open(text, r.classId);
    EXPECT_FALSE(as.initialized) << r.classId;
    EXPECT_NE(as.registry.Refusal().find(r.says), std::string::npos) << as.registry.Refusal();
  }
}

// A file too short for the chosen kind's header is refused as well.
TEST(OpenAs, AShortFileIsRefused) {
  testsupport::TempDir dir;
  const fs::path path = dir.path() / "short.dat";
  writeBytes(path, Bytes{0x71, 0x6E, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8});
  for (std::uint32_t classId : {core::class_id::kPlanarBitmap, core::class_id::kPak}) {
    Shown as;
    as.open(path, classId);
    EXPECT_FALSE(as.initialized) << classId;
    EXPECT_NE(as.registry.Refusal().find("shorter than"), std::string::npos) << as.registry.Refusal();
  }
}

// After Open as, a plain Initialize of the same unchanged file reads its
// header again instead of answering what the chosen class gave.
TEST(OpenAs, APlainInitializeAfterwardsJudgesByTheHeader) {
  testsupport::TempDir dir;
  Bytes damaged = readBytes(testsupport::fixture("game/rose.btm"));
  std::fill_n(damaged.begin() + 4, 4, std::uint8_t{0});
  const fs::path path = dir.path() / "rose.dat";
  writeBytes(path, damaged);
  Shown shown;
  ASSERT_TRUE(shown.registry.InitializeAs(path.string(), core::class_id::kPlanarBitmap, nullptr, nullptr));
  shown.registry.Initialize(path.string(), nullptr, nullptr);
  EXPECT_EQ(shown.registry.Extension(), "");
  EXPECT_NE(shown.registry.Id(), static_cast<std::int32_t>(core::class_id::kPlanarBitmap));
}

}  // namespace
}  // namespace zen::explorer
