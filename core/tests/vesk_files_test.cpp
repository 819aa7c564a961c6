/*
 * Tests of the class registry CVeskFiles with a scripted FakeHandler. They cover how a header's
 * magic and class pick a table row and a handler, what the registry answers when there is no
 * handler, the cache for a repeated path, and that a file's flags and handler never outlive it.
 * Each test fixture has its own temporary folder, handler log and registry. Handlers record their
 * creation, Initialize calls and destruction in that log, so tests can check when handlers are
 * made and released.
 */
#include "core/vesk_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/little_endian.h"
#include "testsupport/temp_dir.h"

namespace zen::core {
namespace {

using testsupport::Bytes;
using testsupport::TempDir;

// Builds a header from the given magic and class identifier, four little-endian bytes each,
// followed by `extra` zero bytes.
Bytes resource(std::uint32_t magic, std::uint32_t classId, std::size_t extra = 0) {
  Bytes b;
  putU32le(b, magic);
  putU32le(b, classId);
  b.resize(b.size() + extra, 0);
  return b;
}

// A handler whose answers the test scripts; it counts its calls.
struct FakeHandler : CVeskFile {
  struct Log {
    int created = 0, initialized = 0, destroyed = 0;
    std::string lastPath;
  };
  // The fixture owns the log and it outlives every handler, so the destructor can still count.
  Log* log;
  bool accept;
  bool raise;
  FakeHandler(Log* l, bool a, bool r) : log(l), accept(a), raise(r) { ++log->created; }
  ~FakeHandler() override { ++log->destroyed; }
  bool Initialize(const std::string& path, Picture*, MemberList*) override {
    ++log->initialized;
    log->lastPath = path;
    // Throwing an int instead of a std::exception checks that the registry catches anything a
    // handler raises.
    if (raise) throw 42;  // not even an exception class
    return accept;
  }
  bool SaveAs() override { return true; }
  std::string Information() override { return "fake info"; }
  bool Show(Picture*) override { return true; }
  std::int32_t Width() override { return 70; }
  std::int32_t Height() override { return 46; }
};

class VeskFilesTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name, const Bytes& bytes) {
    testsupport::writeFile(dir / name, bytes);
    return (dir / name).string();
  }
  void registerFake(HandlerClass c, bool accept = true, bool raise = false) {
    // Each factory call makes a new handler that shares the fixture's log; registering the same
    // class again replaces its factory.
    registry.RegisterHandler(c, [this, accept, raise] { return std::make_unique<FakeHandler>(&log, accept, raise); });
  }

  TempDir dir;
  FakeHandler::Log log;
  CVeskFiles registry;
};

TEST(ClassTable, FindsEveryRowAndNothingElse) {
  for (const ResourceClass& row : kClassTable) {
    const ResourceClass* found = findClass(row.id);
    ASSERT_NE(found, nullptr) << std::hex << row.id;
    EXPECT_EQ(found->name, row.name);
  }
  // findClass matches exactly, not by range: identifiers next to a known one and the all-ones
  // value find no row.
  EXPECT_EQ(std::size(kClassTable), 20u);
  EXPECT_EQ(findClass(0x000012AB), nullptr);
  EXPECT_EQ(findClass(0x097DD4D3 + 1), nullptr);
  EXPECT_EQ(findClass(0xFFFFFFFF), nullptr);
}

TEST_F(VeskFilesTest, PakArchiveGetsItsHandlerAndTheListView) {
  registerFake(HandlerClass::CPAKFile);
  // The header is written as raw bytes instead of through resource(), followed by four zero bytes.
  const std::string path = file("a.pak", {0x71, 0x6E, 0x00, 0x00, 0xD3, 0xD4, 0x7D, 0x09, 0, 0, 0, 0});
  EXPECT_TRUE(registry.Initialize(path, nullptr, nullptr));
  EXPECT_EQ(registry.Name(), "DCL Imploding Packed File");
  EXPECT_EQ(registry.Extension(), "pak");
  EXPECT_TRUE(registry.IsAble2Show());
  EXPECT_TRUE(registry.IsAble2Save());
  // The list view shows only for a known class whose extension is "pak".
  EXPECT_FALSE(registry.HideListView());
  EXPECT_EQ(log.created, 1);
  EXPECT_EQ(log.lastPath, path);
  // Forwarded operations answer from the handler.
  EXPECT_EQ(registry.Information(), "fake info");
  EXPECT_EQ(registry.Width(), 70);
  EXPECT_EQ(registry.Height(), 46);
  EXPECT_TRUE(registry.Show(nullptr));
  EXPECT_TRUE(registry.SaveAs());
}

TEST_F(VeskFilesTest, UnknownClassWithTheMagicIsAResourceWithoutHandler) {
  EXPECT_TRUE(registry.Initialize(file("x", resource(kResourceMagic, 0x000012AB)), nullptr, nullptr));
  // An unknown class with the right magic still makes Initialize true. Information gives the
  // identifier in hex, Name and Extension are empty, and every forwarded operation answers -1 or
  // false.
  EXPECT_EQ(registry.Information(), "Unknow Vesk's File (0x12AB)");
  EXPECT_EQ(registry.Name(), "");
  EXPECT_EQ(registry.Extension(), "");
  EXPECT_FALSE(registry.IsAble2Show());
  EXPECT_FALSE(registry.IsAble2Save());
  EXPECT_EQ(registry.Width(), -1);
  EXPECT_EQ(registry.Height(), -1);
  EXPECT_FALSE(registry.Show(nullptr));
  EXPECT_FALSE(registry.SaveAs());
  EXPECT_TRUE(registry.HideListView());
}

TEST(UnknownClassInformation, NegativeIdentifierUsesEightDigits) {
  // The identifier is cast to unsigned, so -2 prints as its 32-bit two's complement FFFFFFFE, and
  // 0 prints as one digit.
  EXPECT_EQ(unknownClassInformation(-2), "Unknow Vesk's File (0xFFFFFFFE)");
  EXPECT_EQ(unknownClassInformation(0), "Unknow Vesk's File (0x0)");
}

TEST_F(VeskFilesTest, SamePathIsAnsweredWithoutReopeningWhileItNamesTheSameFile) {
  const std::string path = file("s.seq", resource(kResourceMagic, 0x049B2991));
  EXPECT_TRUE(registry.Initialize(path, nullptr, nullptr));
  EXPECT_EQ(registry.Information(), "Sequence");
  // overwriteUnnoticed changes the bytes without changing what the stamp sees, so an unchanged
  // second answer proves the file was not read again.
  testsupport::overwriteUnnoticed(path, Bytes(8, 0));  // a reread would find no resource
  EXPECT_TRUE(registry.Initialize(path, nullptr, nullptr));
  EXPECT_EQ(registry.Information(), "Sequence");
  // A save over it, an edit or a removal makes the name another file's.
  testsupport::replaceFile(path, resource(kResourceMagic, 0x12AB));
  // replaceFile gives the path a new stamp, so the header is read again and the new class is
  // reported.
  EXPECT_TRUE(registry.Initialize(path, nullptr, nullptr));
  EXPECT_EQ(registry.Information(), unknownClassInformation(0x12AB));
  testsupport::writeFile(path, Bytes(3, 0));
  // Three bytes are too few for a header, so the answer is false.
  EXPECT_FALSE(registry.Initialize(path, nullptr, nullptr));
  std::filesystem::remove(path);
  EXPECT_FALSE(registry.Initialize(path, nullptr, nullptr));
}

TEST_F(VeskFilesTest, WrongMagicIsNoResourceButKeepsTheTableRow) {
  registerFake(HandlerClass::CBtm);
  // A factory is registered for this row, but with the wrong magic no handler is created and
  // Initialize is false.
  EXPECT_FALSE(registry.Initialize(file("b", resource(0x12345678, 0x04023750)), nullptr, nullptr));
  EXPECT_EQ(registry.Information(), "Unknow File");
  EXPECT_EQ(registry.Name(), "Planar Bitmap");
  EXPECT_EQ(registry.Extension(), "btm");
  EXPECT_EQ(log.created, 0) << "files without the magic never get a handler";
}

TEST_F(VeskFilesTest, ShortOrMissingFilesAreNoResource) {
  Bytes five = resource(kResourceMagic, 0);
  five.resize(5);
  // Five bytes are fewer than a header needs, so the magic is never compared.
  EXPECT_FALSE(registry.Initialize(file("five", five), nullptr, nullptr));
  EXPECT_FALSE(registry.Initialize((dir / "absent").string(), nullptr, nullptr));
  EXPECT_FALSE(registry.Initialize(file("empty", {}), nullptr, nullptr));
}

TEST_F(VeskFilesTest, PaletteCanBeShownButNotSaved) {
  // The palette row allows showing but has no handler here; because the magic matches, Initialize
  // is still true.
  EXPECT_TRUE(registry.Initialize(file("p.plt", resource(kResourceMagic, 0x0682CEF5)), nullptr, nullptr));
  EXPECT_TRUE(registry.IsAble2Show());
  EXPECT_FALSE(registry.IsAble2Save());
  EXPECT_EQ(registry.Information(), "Planar Bitmap Palette") << "no palette handler registered: the name stands";
}

// A showable, saveable file, then files whose identity gives no flags: the
// flags of the first never carry over, whatever kind of file follows.
TEST_F(VeskFilesTest, ShowAndSaveFlagsDoNotOutliveTheirFile) {
  registerFake(HandlerClass::CPAKFile);
  const std::string pak = file("a.pak", resource(kResourceMagic, 0x097DD4D3));
  Bytes five = resource(kResourceMagic, 0x097DD4D3);
  five.resize(5);
  const std::pair<const char*, std::string> followers[] = {
      {"missing", (dir / "absent").string()},
      {"unknown class", file("u", resource(kResourceMagic, 0x000012AB))},
      {"too short", file("five", five)},
      {"known class without flags", file("s.seq", resource(kResourceMagic, 0x049B2991))},
  };
  // Each follower right after the showable file, then a missing and an unknown one in a row.
  for (const auto& [what, path] : followers) {
    SCOPED_TRACE(what);
    // Each round starts again from the showable pak file, so each follower is checked against
    // flags that were just set.
    ASSERT_TRUE(registry.Initialize(pak, nullptr, nullptr));
    ASSERT_TRUE(registry.IsAble2Show() && registry.IsAble2Save());
    // The result depends on the follower and is not checked here; only the flags that remain are.
    registry.Initialize(path, nullptr, nullptr);
    EXPECT_FALSE(registry.IsAble2Show());
    EXPECT_FALSE(registry.IsAble2Save());
    EXPECT_TRUE(registry.HideListView());
    EXPECT_FALSE(registry.Show(nullptr));
    EXPECT_FALSE(registry.SaveAs());
  }
  ASSERT_TRUE(registry.Initialize(pak, nullptr, nullptr));
  // A missing file is false, but an unknown class right after it is true, and the flags stay off
  // either way.
  EXPECT_FALSE(registry.Initialize(followers[0].second, nullptr, nullptr));
  EXPECT_TRUE(registry.Initialize(followers[1].second, nullptr, nullptr));
  EXPECT_FALSE(registry.IsAble2Show());
  EXPECT_FALSE(registry.IsAble2Save());
  EXPECT_EQ(registry.Information(), "Unknow Vesk's File (0x12AB)");
}

TEST_F(VeskFilesTest, HideListViewBeforeAnyFile) { EXPECT_TRUE(registry.HideListView()); }

TEST_F(VeskFilesTest, HandlerResultIsTheRegistryResult) {
  registerFake(HandlerClass::CMeshFile, /*accept=*/false);
  registerFake(HandlerClass::CBtm, /*accept=*/true, /*raise=*/true);
  // The handler's false is passed on as it is, even though the magic matched.
  EXPECT_FALSE(registry.Initialize(file("m.msh", resource(kResourceMagic, 0x00553C98)), nullptr, nullptr));
  EXPECT_FALSE(registry.Initialize(file("b.btm", resource(kResourceMagic, 0x04023750)), nullptr, nullptr))
      << "a handler that raises makes Initialize false";
}

TEST_F(VeskFilesTest, OneHandlerAtATime) {
  registerFake(HandlerClass::CMeshFile);
  const std::string a = file("a.msh", resource(kResourceMagic, 0x00553C98));
  const std::string b = file("b.amh", resource(kResourceMagic, 0x05463C98));
  EXPECT_TRUE(registry.Initialize(a, nullptr, nullptr));
  EXPECT_TRUE(registry.Initialize(b, nullptr, nullptr));
  EXPECT_EQ(registry.Extension(), "amh");
  EXPECT_EQ(log.created, 2);
  // The registry drops the old handler before the factory makes the new one, so only one handler
  // exists at a time.
  EXPECT_EQ(log.destroyed, 1) << "the first handler is released before the second file is read";
  // A class with no registered factory still releases the previous handler.
  EXPECT_TRUE(registry.Initialize(file("n", resource(kResourceMagic, 0x049B2991)), nullptr, nullptr));
  EXPECT_EQ(log.destroyed, 2);
  EXPECT_EQ(registry.Information(), "Sequence");
}

TEST_F(VeskFilesTest, ForgetMakesTheNextInitializeReadTheFileAgain) {
  registerFake(HandlerClass::CMeshFile);
  const std::string path = file("m.msh", resource(kResourceMagic, 0x00553C98));
  ASSERT_TRUE(registry.Initialize(path, nullptr, nullptr));
  // Forget releases the handler at once instead of at the next Initialize.
  registry.Forget();
  EXPECT_EQ(log.destroyed, 1) << "the handler is released at once";
  EXPECT_EQ(registry.Information(), "Unknow File");
  EXPECT_TRUE(registry.HideListView());
  // The same name now holds another kind of file: it is identified afresh.
  testsupport::writeFile(path, resource(kResourceMagic, 0x049B2991));
  EXPECT_TRUE(registry.Initialize(path, nullptr, nullptr));
  EXPECT_EQ(registry.Information(), "Sequence");
  // The Sequence row has no factory here, so no second handler is made.
  EXPECT_EQ(log.created, 1);
}

}  // namespace
}  // namespace zen::core
