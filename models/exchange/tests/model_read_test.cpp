// The model readers' shared guards: files opened only when regular, OBJ
// numbers that are not finite, and the budget a model's size allows.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "models/exchange/model_files.h"
#include "models/exchange/obj_numbers.h"
#include "models/model_budget.h"
#include "testsupport/temp_dir.h"

namespace zen::models {
namespace {

// Only regular files are opened. A FIFO, a directory or a missing path is refused without
// blocking, and any write mode is refused too. The callback is told the size of each file counted.
TEST(ModelFiles, OpensRegularFilesOnlyAndCountsTheirBytes) {
  testsupport::TempDir dir;
  testsupport::writeText(dir / "a.mtl", "newmtl red\n");
  ASSERT_EQ(mkfifo((dir / "fifo.mtl").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  std::uint64_t told = 0;
  ModelFiles files([&](std::uint64_t size) { told += size; });

  for (const char* name : {"fifo.mtl", "folder", "missing.mtl"}) {  // refused at once, never waiting for a writer
    EXPECT_FALSE(files.Exists((dir / name).c_str())) << name;
    EXPECT_EQ(files.Open((dir / name).c_str(), "rb"), nullptr) << name;
  }
  EXPECT_TRUE(files.Exists((dir / "a.mtl").c_str()));
  EXPECT_EQ(files.Open((dir / "a.mtl").c_str(), "wb"), nullptr) << "nothing is written";

  Assimp::IOStream* stream = files.Open((dir / "a.mtl").c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  char text[64] = {};
  EXPECT_EQ(stream->FileSize(), 11u);
  EXPECT_EQ(stream->Read(text, 1, sizeof text), 11u);
  EXPECT_STREQ(text, "newmtl red\n");
  EXPECT_EQ(stream->Seek(7, aiOrigin_SET), aiReturn_SUCCESS);
  EXPECT_EQ(stream->Tell(), 7u);
  files.Close(stream);
  files.Close(files.Open((dir / "a.mtl").c_str(), "rb"));
  // The count is per file, not per open, so the second open of a.mtl adds nothing to bytesOpened
  // or to told.
  EXPECT_EQ(files.bytesOpened(), 11u) << "a file opened twice counts once";
  EXPECT_EQ(told, 11u);
}

// An empty result means every number was finite. Comments and usemtl names are not checked. 1e-999
// underflows to a finite zero, while 1e39 lies beyond float range. Lines count from 1 and may end
// in CRLF.
TEST(ObjNumbers, NonFiniteVertexDataIsNamedWithItsLine) {
  struct Case {
    std::string obj;
    std::string problem;
  };
  const Case cases[] = {
      {"v 1 2 3\nv -1.5e3 +2 .5\nvn 0 0 1\nvt 0.5 1e-999\nf 1 2 3\n", ""},
      {"# nan in a comment\nv 1 2 3 # inf\nusemtl nan\nf 1 2 3\n", ""},
      {"v 1 2 3\nv nan 0 0\n", "line 2: \"nan\" is no finite number"},
      {"v 0 0 0\r\nvn 0 -INF 0\r\n", "line 2: \"-INF\" is no finite number"},
      {"\n\n  vt\t+infinity 0\n", "line 3: \"+infinity\" is no finite number"},
      {"v 1e39 0 0\n", "line 1: \"1e39\" is no finite number"},
      {"v 1e999 0 0\n", "line 1: \"1e999\" is no finite number"},
      {"vp NaN(1)\n", "line 1: \"NaN(1)\" is no finite number"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.obj);
    EXPECT_EQ(nonFiniteObjNumber(in), c.problem) << c.obj;
  }
}

// The arguments are faces, vertices and the file's byte count, as the messages show. kItemSlack of
// each is allowed even with zero bytes, and only claims the byte count cannot hold are reported.
TEST(ModelBudget, ClaimsBeyondTheFilesBytesAreDamage) {
  EXPECT_EQ(overBudget(kItemSlack, kItemSlack, 0), "");
  EXPECT_EQ(overBudget(1000000, 1000000, 1000000), "");
  EXPECT_EQ(overBudget(0x7FFFFFFF, 3, 5000),
            "the model is damaged: it claims 2147483647 faces, more than its 5000 bytes can hold");
  EXPECT_EQ(overBudget(1, 10000000, 300000),
            "the model is damaged: it claims 10000000 vertices, more than its 300000 bytes can hold");
}

}  // namespace
}  // namespace zen::models
