#include "explorer/resource_handlers/resource_handlers.h"

#include <gtest/gtest.h>

#include "core/ports/picture.h"
#include "testsupport/fixtures.h"
#include "testsupport/port_fakes.h"

namespace zen::explorer {
namespace {

using testsupport::fixture;

// Every class row with a handler reaches it: the information line is the
// handler's own, not the registry's class name.
TEST(ResourceHandlers, EveryHandlerRowGetsItsHandler) {
  testsupport::ScriptedFileDialog dialog;
  testsupport::ScriptedMessageBoxes messages;
  testsupport::MemoryReportPane report;
  testsupport::MemoryMemberList list;
  core::MemoryPicture picture;
  core::CVeskFiles registry;
  registerResourceHandlers(registry, {&dialog, &messages, &report});

  struct Case {
    const char* file;
    const char* extension;
    const char* information;
    std::int32_t width, height;
  };
  const Case cases[] = {
      {"game/sample.pak", "pak", "DCL Imploding Packed File", -1, -1},
      {"game/rose.btm", "btm", "PPlanarBitmap : 70x46 (2 Bytes/Pixel)", 70, 46},
      {"game/rose.plt", "plt", "Planar Bitmap Palette", 256, 3},
      {"game/cube.msh", "msh", "Mesh File", -1, -1},
      {"game/wuson.amh", "amh", "Mesh File", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(registry.Initialize(fixture(c.file).string(), &picture, &list));
    EXPECT_EQ(registry.Extension(), c.extension);
    EXPECT_EQ(registry.Information(), c.information);
    EXPECT_EQ(registry.Width(), c.width);
    EXPECT_EQ(registry.Height(), c.height);
  }
  // Showing through the registry reaches the handler: the archive fills the list.
  ASSERT_TRUE(registry.Initialize(fixture("game/sample.pak").string(), &picture, &list));
  registry.Show(nullptr);
  EXPECT_GT(list.count(), 0);
}

}  // namespace
}  // namespace zen::explorer
