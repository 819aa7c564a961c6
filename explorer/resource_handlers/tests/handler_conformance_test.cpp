// What every resource handler owes the registry, checked the same way for
// each: a path it cannot use is refused without raising, Initialize may come
// twice, Show and SaveAs before Initialize do nothing, a cancelled save
// writes nothing, and Show may be repeated with the same result.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "archive/pak_file.h"
#include "core/ports/picture.h"
#include "dump/binary_dump.h"
#include "images/palette_file.h"
#include "images/planar_bitmap_file.h"
#include "mesh/mesh_file.h"
#include "testsupport/fixtures.h"
#include "testsupport/port_fakes.h"
#include "testsupport/temp_dir.h"

namespace zen::explorer {
namespace {

namespace fs = std::filesystem;
using testsupport::fixture;

// The window's side of one handler's life: its ports and what they show.
struct Window {
  testsupport::ScriptedFileDialog dialog;
  testsupport::ScriptedMessageBoxes messages;
  testsupport::MemoryReportPane report;
  testsupport::MemoryScrollBar scroll;
  testsupport::MemoryMemberList list;
  core::MemoryPicture picture;
  core::HandlerServices services{&dialog, &messages, &report};
};

struct HandlerCase {
  const char* name;
  std::function<std::unique_ptr<core::CVeskFile>(Window&)> make;
  const char* sample;  // a file of the handler's kind in testdata
  bool saves;          // SaveAs asks for a destination
};

std::ostream& operator<<(std::ostream& out, const HandlerCase& c) { return out << c.name; }

const HandlerCase kHandlers[] = {
    {"CPAKFile", [](Window& w) { return std::make_unique<archive::CPAKFile>(w.services); }, "game/sample.pak", true},
    {"CBtm", [](Window& w) { return std::make_unique<images::CBtm>(w.services); }, "game/rose.btm", true},
    {"CPLTFile", [](Window&) { return std::make_unique<images::CPLTFile>(); }, "game/rose.plt", false},
    {"CMeshFile", [](Window& w) { return std::make_unique<mesh::CMeshFile>(w.services); }, "game/cube.msh", true},
    {"CBINFile", [](Window& w) { return std::make_unique<dump::CBINFile>(w.report, w.scroll); }, "game/cube.msh", false},
};

class HandlerConformance : public ::testing::TestWithParam<HandlerCase> {
 protected:
  void SetUp() override { handler = GetParam().make(window); }

  std::string sample() const { return fixture(GetParam().sample).string(); }

  // Initialize on the sample, then Show into a preview sized as the window sizes it.
  void initializeAndShow() {
    ASSERT_TRUE(handler->Initialize(sample(), &window.picture, &window.list));
    if (handler->Height() > 0) window.picture.resize(handler->Width(), handler->Height());
    handler->Show(&window.picture);
  }

  Window window;
  std::unique_ptr<core::CVeskFile> handler;
  testsupport::TempDir dir;
};

TEST_P(HandlerConformance, RefusesPathsItCannotUseWithoutRaising) {
  fs::create_directory(dir / "folder");
  for (const fs::path& path : {dir / "missing", dir / "folder", fs::path()}) {
    SCOPED_TRACE(path.string());
    bool accepted = true;
    EXPECT_NO_THROW(accepted = handler->Initialize(path.string(), &window.picture, &window.list));
    EXPECT_FALSE(accepted);
  }
}

TEST_P(HandlerConformance, ShowAndSaveBeforeInitializeDoNothing) {
  window.picture.resize(4, 4);
  window.picture.clear({9, 9, 9});
  EXPECT_FALSE(handler->Show(&window.picture));
  EXPECT_FALSE(handler->SaveAs());
  EXPECT_EQ(window.picture.pixel(3, 3), (core::Rgb{9, 9, 9}));
  EXPECT_EQ(window.report.sets, 0);
  EXPECT_EQ(window.list.count(), 0);
  EXPECT_EQ(window.dialog.saves, 0);
  EXPECT_TRUE(window.messages.messages.empty());
}

TEST_P(HandlerConformance, InitializeTwiceAnswersTheSame) {
  ASSERT_TRUE(handler->Initialize(sample(), &window.picture, &window.list));
  const std::string information = handler->Information();
  const auto width = handler->Width(), height = handler->Height();
  EXPECT_TRUE(handler->Initialize(sample(), &window.picture, &window.list));
  EXPECT_EQ(handler->Information(), information);
  EXPECT_EQ(handler->Width(), width);
  EXPECT_EQ(handler->Height(), height);
}

TEST_P(HandlerConformance, ShowTwiceShowsTheSame) {
  initializeAndShow();
  const auto pixels = window.picture.pixels();
  const std::string report = window.report.text();
  const int rows = window.list.count();
  handler->Show(&window.picture);
  EXPECT_EQ(window.picture.pixels(), pixels);
  EXPECT_EQ(window.report.text(), report);
  EXPECT_EQ(window.list.count(), rows);
}

TEST_P(HandlerConformance, ACancelledSaveWritesNothing) {
  initializeAndShow();
  if (window.list.count() > 0) window.list.selectDisplayed(0);
  window.dialog.cancel();
  window.dialog.settings.folder = dir.path().string();
  handler->SaveAs();
  EXPECT_EQ(window.dialog.saves, GetParam().saves ? 1 : 0);
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_TRUE(window.messages.questions.empty());
  EXPECT_TRUE(window.messages.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryHandler, HandlerConformance, ::testing::ValuesIn(kHandlers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zen::explorer
