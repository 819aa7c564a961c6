#include "mesh/x_text_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <sstream>

#include "mesh/mesh_file_reader.h"
#include "mesh/mesh_number.h"
#include "mesh/tests/locale_guard.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::mesh {
namespace {

const std::string kHead = "xof 0302txt 0032\r\nHeader {\r\n 1;\r\n 0;\r\n 1;\r\n}\r\n\r\nMesh  {\r\n";
const std::string kTail =
    "  0;\r\nMaterial {\r\n 1.0;1.0;1.0;1.0;;\r\n 50.0;\r\n 1.0;1.0;1.0;;\r\n 0.0;0.0;0.0;;\r\n }\r\n\r\n}\r\n}\r\n";

Mesh meshOf(std::vector<Vertex> vertices, std::vector<Polygon> polygons) {
  Mesh mesh;
  mesh.vertices = std::move(vertices);
  mesh.polygons = std::move(polygons);
  return mesh;
}

TEST(XTextExport, CubeIsTheExplorersExport) {
  MeshFileReader reader;
  ASSERT_TRUE(reader.open(testsupport::fixture("game/cube.msh")));
  EXPECT_EQ(xText(reader.loadBody().mesh), testsupport::readText(testsupport::fixture("game/cube.x")));
}

// One vertex, (-0.25, -0.5, -0.25), and `n` triangles on it, and its text.
Mesh trianglesOnOneVertex(std::size_t n) {
  return meshOf({{-0.25f, -0.5f, -0.25f, 0}}, std::vector<Polygon>(n, {{0, 0, 0}, 0}));
}
std::string trianglesOnOneVertexText(std::size_t n) {
  std::string text = kHead + "1;\r\n-0.25;-0.5;-0.25;;\r\n\r\n" + std::to_string(n) + ";\r\n";
  for (std::size_t j = 0; j < n; ++j) text += j + 1 < n ? "3;0,0,0;,\r\n" : "3;0,0,0;;\r\n";
  text += "MeshMaterialList {\r\n  1;\r\n " + std::to_string(n) + ";\r\n";
  for (std::size_t j = 1; j < n; ++j) text += "  0,\r\n";
  return text + kTail;
}

TEST(XTextExport, EdgeCases) {
  const struct {
    const char* name;
    Mesh mesh;
    std::string text;
  } cases[] = {
      {"no vertices, no polygons", meshOf({}, {}),
       kHead + "0;\r\n\r\n0;\r\nMeshMaterialList {\r\n  1;\r\n 0;\r\n" + kTail},
      {"one vertex, one polygon", meshOf({{2.5f, -0.5f, 1e7f, 9}}, {{{0, 0, 0}, 5}}),
       kHead + "1;\r\n2.5;-0.5;1E+07;;\r\n\r\n1;\r\n3;0,0,0;;\r\nMeshMaterialList {\r\n  1;\r\n 1;\r\n" + kTail},
      {"negative indices", meshOf({{0, 0, 0, 0}, {1, 1, 1, 0}}, {{{-1, -32768, 32767}, 0}, {{1, 0, 1}, 0}}),
       kHead + "2;\r\n0;0;0;,\r\n1;1;1;;\r\n\r\n2;\r\n3;-1,-32768,32767;,\r\n3;1,0,1;;\r\n"
               "MeshMaterialList {\r\n  1;\r\n 2;\r\n  0,\r\n" + kTail},
      // The material lines (76 bytes, more than a line) start 64 bytes before
      // the end of the 64 KiB buffer: the buffer is handed on before them.
      {"one vertex, 3,844 triangles", trianglesOnOneVertex(3844), trianglesOnOneVertexText(3844)},
  };
  for (const auto& c : cases) EXPECT_EQ(xText(c.mesh), c.text) << c.name;
}

// Indices are written as integers without a float; that must be the general
// form of the index as a float, for every i16.
TEST(XTextExport, IndicesAreTheirNumberText) {
  Mesh mesh;
  std::string expected;
  for (int i = -32768; i <= 32767; ++i) {
    const auto index = static_cast<std::int16_t>(i);
    mesh.polygons.push_back({{index, 0, index}, 0});
    const std::string text = meshNumberText(static_cast<float>(i));
    expected += "3;" + text + ",0," + text + (i < 32767 ? ";,\r\n" : ";;\r\n");
  }
  const std::string text = xText(mesh);
  const std::string countLine = "\r\n65536;\r\n";
  const std::size_t start = text.find(countLine) + countLine.size();
  EXPECT_TRUE(text.compare(start, expected.size(), expected) == 0);  // no diff of megabytes
}

TEST(XTextExport, LargeMeshSpansManyBufferFills) {
  Mesh mesh;
  for (int i = 0; i < 30000; ++i) mesh.vertices.push_back({static_cast<float>(i) / 8, 0, -1, 0});
  for (int i = 0; i < 30000; ++i) mesh.polygons.push_back({{static_cast<std::int16_t>(i), 1, 2}, 0});
  const std::string text = xText(mesh);
  EXPECT_NE(text.find("\r\n3749.875;0;-1;;\r\n\r\n30000;\r\n3;0,1,2;,\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n3;29999,1,2;;\r\nMeshMaterialList {\r\n  1;\r\n 30000;\r\n  0,\r\n"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8 + 1 + 30000 + 2 + 30000 + 3 + 29999 + 1 + 6 + 3);
  EXPECT_TRUE(text.ends_with(kTail));
}

// The export gathers its text in a 64 KiB buffer and, before each line,
// makes sure the line fits. Vertex lines with numbers of every text length
// (1 to 13 characters: negative, tiny, huge, with and without exponent) are
// put at every place from 200 bytes before the end of the first buffer fill
// to its end, so that any line that could run past the buffer does.
TEST(XTextExport, NumbersOfEveryLengthAtEveryPlaceBeforeTheBufferFills) {
  constexpr std::size_t kBuffer = 1 << 16;
  const std::pair<float, std::string> numbers[] = {
      {0.0f, "0"},
      {-1.0f, "-1"},
      {0.5f, "0.5"},
      {-0.5f, "-0.5"},
      {1e7f, "1E+07"},
      {-1e7f, "-1E+07"},
      {1.5e8f, "1.5E+08"},
      {-2.5e-7f, "-2.5E-07"},
      {-123456.7f, "-123456.7"},
      {1.2345e-10f, "1.2345E-10"},
      {-1.2345e-10f, "-1.2345E-10"},
      {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
      {-0.0001234567f, "-0.0001234567"},
      {-1.234567e-38f, "-1.234567E-38"},
      {-std::numeric_limits<float>::max(), "-3.402823E+38"},
      {-std::numeric_limits<float>::denorm_min(), "-1.401298E-45"},
  };
  std::map<std::size_t, const std::pair<float, std::string>*> byLength;  // the last of each length
  for (const auto& n : numbers) {
    ASSERT_EQ(meshNumberText(n.first), n.second);
    byLength[n.second.size()] = &n;
  }
  ASSERT_EQ(byLength.size(), 13u);
  ASSERT_EQ(byLength.rbegin()->first, 13u);

  for (std::size_t before = 0; before < 200; ++before) {
    SCOPED_TRACE(std::to_string(before) + " bytes before the buffer's end");
    std::vector<Vertex> vertices;
    std::string lines;
    auto addLine = [&](const auto* x, const auto* y, const auto* z) {
      vertices.push_back({x->first, y->first, z->first, 0});
      ((((lines += x->second) += ';') += y->second) += ';') += z->second;
      lines += ";,\r\n";
    };
    // A filler line of `length` bytes (9 to 45): three numbers of 1 to 13 characters.
    auto addFiller = [&](std::size_t length) {
      const std::size_t text = length - 6;
      const std::size_t a = std::min<std::size_t>(13, text - 2);
      const std::size_t b = std::min<std::size_t>(13, text - a - 1);
      addLine(byLength[a], byLength[b], byLength[text - a - b]);
    };
    // Fillers up to `before` bytes short of the buffer's end (the count line is 4 digits).
    const std::size_t start = kHead.size() + std::string("1234;\r\n").size();
    std::size_t fill = kBuffer - before - start;
    for (; fill - 18 >= 45; fill -= 45) addFiller(45);
    const std::size_t first = std::min<std::size_t>(45, fill - 9);
    addFiller(first);
    addFiller(fill - first);
    // Then the longest line, and lines that hold every number at each of the three places.
    ASSERT_EQ(start + lines.size(), kBuffer - before);
    addLine(byLength[13], byLength[13], byLength[13]);
    for (std::size_t i = 0; i < std::size(numbers); ++i)
      addLine(&numbers[i], &numbers[(i + 5) % std::size(numbers)], &numbers[(i + 11) % std::size(numbers)]);
    lines.replace(lines.size() - 4, 4, ";;\r\n");

    ASSERT_EQ(std::to_string(vertices.size()).size(), 4u);
    const std::string expected = kHead + std::to_string(vertices.size()) + ";\r\n" + lines +
                                 "\r\n0;\r\nMeshMaterialList {\r\n  1;\r\n 0;\r\n" + kTail;
    const std::string text = xText(meshOf(std::move(vertices), {}));
    if (text != expected) {
      const auto differ = std::mismatch(text.begin(), text.end(), expected.begin(), expected.end());
      const auto at = static_cast<std::size_t>(differ.second - expected.begin());
      ADD_FAILURE() << "the texts differ from byte " << at << ": \"" << text.substr(at > 20 ? at - 20 : 0, 60)
                    << "\" instead of \"" << expected.substr(at > 20 ? at - 20 : 0, 60) << "\"";
    }
  }
}

TEST(XTextExport, IgnoresTheLocale) {
  testing::CommaLocale comma;
  ASSERT_TRUE(comma.active()) << "no locale with a decimal comma could be set or generated (scripts/install-deps installs the locale sources)";
  EXPECT_NE(xText(meshOf({{2.5f, -1234.5f, 1.5e8f, 0}}, {})).find("\r\n2.5;-1234.5;1.5E+08;;\r\n"), std::string::npos);
}

TEST(XTextExport, SaveReplacesOnlyWhenComplete) {
  testsupport::TempDir dir;
  const Mesh mesh = meshOf({{1, 2, 3, 0}}, {{{0, 0, 0}, 0}});
  testsupport::writeText(dir / "old.x", "old");
  EXPECT_EQ(saveXText(mesh, dir / "old.x"), "");
  EXPECT_EQ(testsupport::readText(dir / "old.x"), xText(mesh));

  // A folder in the way: the reason comes back, nothing is left behind.
  std::filesystem::create_directory(dir / "busy.x");
  EXPECT_NE(saveXText(mesh, dir / "busy.x"), "");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "busy.x"));
  EXPECT_NE(saveXText(mesh, dir / "no-such-folder" / "a.x"), "");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
}

// No .x reader accepts nan or inf: such coordinates are written as 0 and counted.
TEST(XTextExport, CoordinatesThatAreNoNumbersAreWrittenAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Mesh mesh = meshOf({{nan, 1.5f, -inf, 0}, {inf, -nan, 2, 0}, {1, 2, 3, 0}}, {});
  std::ostringstream out;
  EXPECT_EQ(writeXText(mesh, out), 4u);
  EXPECT_NE(out.str().find("3;\r\n0;1.5;0;,\r\n0;0;2;,\r\n1;2;3;;\r\n"), std::string::npos) << out.str();
  EXPECT_EQ(out.str(), xText(mesh));
  for (const char* word : {"nan", "inf", "NAN", "INF"}) EXPECT_EQ(out.str().find(word), std::string::npos) << word;

  testsupport::TempDir dir;
  std::size_t replaced = 99;
  EXPECT_EQ(saveXText(mesh, dir / "n.x", &replaced), "");
  EXPECT_EQ(replaced, 4u);
  EXPECT_EQ(testsupport::readText(dir / "n.x"), out.str());
  EXPECT_EQ(saveXText(meshOf({{1, 2, 3, 0}}, {}), dir / "n.x", &replaced), "");
  EXPECT_EQ(replaced, 0u);
}

// A link with the export's name is replaced; what it points at stays.
TEST(XTextExport, SaveNeverWritesThroughALink) {
  testsupport::TempDir dir;
  testsupport::writeText(dir / "victim", "safe");
  std::filesystem::create_symlink(dir / "victim", dir / "m.x");
  const Mesh mesh = meshOf({{1, 2, 3, 0}}, {});
  EXPECT_EQ(saveXText(mesh, dir / "m.x"), "");
  EXPECT_EQ(testsupport::readText(dir / "victim"), "safe");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "m.x"));
  EXPECT_EQ(testsupport::readText(dir / "m.x"), xText(mesh));
}

}  // namespace
}  // namespace zen::mesh
