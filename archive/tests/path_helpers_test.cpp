/*
 * Checks the path helpers: how a path splits into extension, file name and folder, which paths
 * FileExists accepts, and which names isPlainFileName allows.
 */
#include "archive/path_helpers.h"

#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"

namespace zen::archive {
namespace {

TEST(PathHelpers, SplitAtTheLastDotOrSeparator) {
  struct Case {
    const char* path;
    const char* extension;
    const char* fileName;
    const char* folder;
  };
  // Extension and folder come from the last dot and the last separator. With no separator the
  // folder is the whole path, and the extension may span a separator, as "dir.d/NOEXT" gives
  // "d/NOEXT".
  const Case cases[] = {
      {"/game/zn/data.pak", "pak", "data.pak", "/game/zn/"},
      {"a.b.c", "c", "a.b.c", "a.b.c"},
      {"NOEXT", "", "NOEXT", "NOEXT"},
      {"dir.d/NOEXT", "d/NOEXT", "NOEXT", "dir.d/"},
      {"/", "", "", "/"},
      {"", "", "", ""},
      {"x.", "", "x.", "x."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(GetFileName(c.path), c.fileName) << c.path;
    EXPECT_EQ(GetPath(c.path), c.folder) << c.path;
  }
}

TEST(PathHelpers, FileExistsForFilesAndFoldersOnly) {
  testsupport::TempDir dir;
  testsupport::writeText(dir / "f", "x");
  EXPECT_TRUE(FileExists((dir / "f").string()));
  // A folder counts as existing; an empty path does not.
  EXPECT_TRUE(FileExists(dir.path().string()));
  EXPECT_FALSE(FileExists((dir / "missing").string()));
  EXPECT_FALSE(FileExists(""));
}

TEST(PathHelpers, PlainFileNames) {
  for (const char* ok : {"a.btm", "NOEXT", "..x", "a b", ".hidden"}) EXPECT_TRUE(isPlainFileName(ok)) << ok;
  // The last bad name is three bytes with a NUL in the middle, which a C string would cut to "a".
  for (const std::string& bad : std::vector<std::string>{"", ".", "..", "../x", "a/b", "a\\b", "/etc/passwd", std::string("a\0b", 3)})
    EXPECT_FALSE(isPlainFileName(bad)) << bad;
}

}  // namespace
}  // namespace zen::archive
