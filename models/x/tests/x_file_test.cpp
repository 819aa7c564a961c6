/*
 * Tests the .x writer. It checks the exact text written for one triangle, with all parts and with
 * none, and that the numbers use a decimal point under comma locales. It checks the header of each
 * of the three forms and that the compressed form unpacks to the binary bytes. Saved models are
 * read back through the model importer and compared corner by corner. Material names are kept only
 * when the format can hold them. A save that fails leaves what was at the path untouched, and a
 * save onto a symbolic link replaces the link.
 */
#include "models/x/x_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <locale>

#include "models/exchange/model_import.h"
#include "models/mesh_file.h"
#include "models/x/x_reader.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::models {
namespace {

using testsupport::fixture;
using testsupport::TempDir;

// Three vertices share one normal, and the single face uses normal 0 at every corner.
MeshBuilder triangle() {
  MeshBuilder b;
  b.AddVertex(0, 0, 0);
  b.AddVertex(0, 1.5f, 0);
  b.AddVertex(2.5f, 0, -0.25f);
  b.AddNormal(0, 0, -1);
  auto face = b.CreateFace();
  for (std::uint32_t v : {0u, 1u, 2u}) face.AddVertexAndNormalIndexed(v, 0);
  return b;
}

// Turns the written bytes into a string so whole files can be compared and searched.
std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(XWriter, TextFormOfOneTriangle) {
  MeshBuilder b = triangle();
  b.setTextureCoords({{0, 0}, {0, 1}, {1, 0.5f}});
  Material m;
  m.faceColor[1] = 0.5f;
  m.power = 8;
  m.textureFile = "rock.bmp";
  b.setMaterials({m});
  // In the expected text the last item of a list ends ";;" and the others end ";,". Numbers are
  // written as short as they can be, such as 1.5 and -0.25. The face colour shows 0.5 only in the
  // component that was set.
  EXPECT_EQ(text(writeXFile(b, XFormat::Text, save_what::kAll)),
            "xof 0302txt 0032\n"
            "Header {\n 1;\n 0;\n 1;\n}\n\n"
            "Mesh {\n 3;\n 0;0;0;,\n 0;1.5;0;,\n 2.5;0;-0.25;;\n 1;\n 3;0,1,2;;\n"
            "\n MeshNormals {\n  1;\n  0;0;-1;;\n  1;\n  3;0,0,0;;\n }\n"
            "\n MeshTextureCoords {\n  3;\n  0;0;,\n  0;1;,\n  1;0.5;;\n }\n"
            "\n MeshMaterialList {\n  1;\n  1;\n  0;\n"
            "  Material {\n   1;0.5;1;1;;\n   8;\n   0;0;0;;\n   0;0;0;;\n"
            "   TextureFilename {\n    \"rock.bmp\";\n   }\n  }\n }\n"
            "}\n");
  // Only what is asked for: positions and faces alone.
  EXPECT_EQ(text(writeXFile(b, XFormat::Text, 0)),
            "xof 0302txt 0032\nHeader {\n 1;\n 0;\n 1;\n}\n\n"
            "Mesh {\n 3;\n 0;0;0;,\n 0;1.5;0;,\n 2.5;0;-0.25;;\n 1;\n 3;0,1,2;;\n}\n");
}

// A C++ locale whose decimal separator is a comma.
struct CommaDecimal : std::numpunct<char> {
  // Only the decimal point is changed, so a writer that follows the C++ global locale would print
  // 2,5 instead of 2.5.
  char do_decimal_point() const override { return ','; }
};

TEST(XWriter, NumbersUseAPointWhateverTheLocale) {
  // std::locale::global returns the previous global locale, which is kept so it can be put back.
  const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  // The C locale name is copied into a string because a later setlocale call may overwrite the
  // buffer the pointer refers to.
  const std::string cSaved = std::setlocale(LC_ALL, nullptr);
  // Also the C library's locale, where one with a decimal comma is installed.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
    if (std::setlocale(LC_ALL, name)) break;
  const std::string out = text(writeXFile(triangle(), XFormat::Text, 0));
  // Both locales are restored before the check, so a failing expectation still leaves later tests
  // on the original locales.
  std::setlocale(LC_ALL, cSaved.c_str());
  std::locale::global(saved);
  EXPECT_NE(out.find("2.5;0;-0.25;;"), std::string::npos);
}

TEST(XWriter, HeadersOfTheThreeForms) {
  const MeshBuilder b = triangle();
  // The mask 15 is passed to all three forms, so the headers differ only in the form tag: txt, bin
  // or bzip.
  EXPECT_EQ(text(writeXFile(b, XFormat::Text, 15)).substr(0, 16), "xof 0302txt 0032");
  const auto binary = writeXFile(b, XFormat::Binary, 15);
  EXPECT_EQ(text(binary).substr(0, 16), "xof 0302bin 0032");
  const auto compressed = writeXFile(b, XFormat::Compressed, 15);
  EXPECT_EQ(text(compressed).substr(0, 16), "xof 0302bzip0032");
  // Unpacked, the compressed form is the binary form.
  const UnpackResult unpacked = unpackXFile(compressed);
  ASSERT_EQ(unpacked.error, "");
  EXPECT_EQ(unpacked.file, binary);
}

// Per corner (face order), positions, normals and texture coordinates must
// agree: vertex numbering may differ between readers, corners may not.
void expectSameCorners(const MeshBuilder& a, const MeshBuilder& b, const std::string& what) {
  ASSERT_EQ(a.GetFaceCount(), b.GetFaceCount()) << what;
  ASSERT_EQ(a.cornerVertices().size(), b.cornerVertices().size()) << what;
  const auto near = [](Vector3 p, Vector3 q, float tol) {
    return std::abs(p.x - q.x) <= tol && std::abs(p.y - q.y) <= tol && std::abs(p.z - q.z) <= tol;
  };
  int bad = 0;
  // Corners are compared in face order, and the report stops after five mismatches so one bad mesh
  // does not flood the output.
  for (std::size_t c = 0; c < a.cornerVertices().size() && bad < 5; ++c) {
    const Vector3 pa = a.vertices()[a.cornerVertices()[c]], pb = b.vertices()[b.cornerVertices()[c]];
    // Only a's normal is normalized, so b's normal as read must already be of unit length to
    // within 1e-5.
    const Vector3 na = normalized(a.normals()[a.cornerNormals()[c]]), nb = b.normals()[b.cornerNormals()[c]];
    if (!near(pa, pb, 1e-6f) || !near(na, nb, 1e-5f)) {
      ++bad;
      ADD_FAILURE() << what << ": corner " << c << " differs";
    }
    // Texture coordinates are compared only when a has them, and each is looked up through the
    // corner's vertex.
    if (!a.textureCoords().empty()) {
      const TextureCoord ta = a.textureCoords()[a.cornerVertices()[c]], tb = b.textureCoords()[b.cornerVertices()[c]];
      if (std::abs(ta.u - tb.u) > 1e-6f || std::abs(ta.v - tb.v) > 1e-6f) {
        ++bad;
        ADD_FAILURE() << what << ": texture coordinate of corner " << c << " differs";
      }
    }
  }
}

TEST(XWriter, SavedFormsReadBackWithTheIndependentReader) {
  TempDir dir;
  // The character model through the mesh loader, and a .x model through
  // the model reader.
  MeshBuilder wuson;
  CMeshFile loader;
  ASSERT_TRUE(loader.Initialize(fixture("game/wuson.msh").string()));
  loader.LoadWith(wuson);
  MeshBuilder cube;
  std::string error;
  ASSERT_TRUE(importModelHere(fixture("x/test.x"), cube, &error)) << error;

  // Each of the two models is saved in each of the three forms, making six files. Each file is
  // read back with the same importer that read the .x source.
  for (const auto& [name, model] : {std::pair{"wuson", &wuson}, std::pair{"test", &cube}})
    for (const auto& [form, formName] : {std::pair{XFormat::Text, "text"}, std::pair{XFormat::Binary, "binary"},
                                         std::pair{XFormat::Compressed, "compressed"}}) {
      const std::string what = std::string(name) + " as " + formName;
      const auto path = dir / (what + ".x");
      ASSERT_TRUE(model->Save(path, form, save_what::kAll, &error)) << what << ": " << error;
      MeshBuilder back;
      ASSERT_TRUE(importModelHere(path, back, &error)) << what << ": " << error;
      expectSameCorners(*model, back, what);
      if (model == &cube) {
        ASSERT_EQ(back.materials().size(), 1u) << what;
        EXPECT_EQ(back.materials()[0].textureFile, cube.materials()[0].textureFile) << what;
        EXPECT_EQ(back.materials()[0].name, cube.materials()[0].name) << what;
        // The expected 0.8 is the first face colour component of the fixture's one material.
        EXPECT_FLOAT_EQ(back.materials()[0].faceColor[0], 0.8f) << what;
      }
    }
}

TEST(XWriter, MaterialNamesTheFormatCanHoldAreKeptInEveryForm) {
  // A name is a name token ("template" is a keyword); any other name is
  // left out rather than written as a file no reader takes.
  const struct {
    const char* name;
    const char* back;
  } cases[] = {{"Stone_1.v-2", "Stone_1.v-2"}, {"_x", "_x"}, {"", ""}, {"two words", ""}, {"9lives", ""}, {"Template", ""},
               {"a{b", ""}};
  for (const auto& c : cases)
    for (const XFormat form : {XFormat::Text, XFormat::Binary, XFormat::Compressed}) {
      MeshBuilder b = triangle();
      Material m;
      m.name = c.name;
      m.textureFile = "rock.bmp";
      b.setMaterials({m});
      MeshBuilder back;
      std::string error;
      ASSERT_TRUE(readXModel(writeXFile(b, form, save_what::kAll), back, &error)) << c.name << ": " << error;
      ASSERT_EQ(back.materials().size(), 1u) << c.name;
      EXPECT_EQ(back.materials()[0].name, c.back) << c.name << " form " << static_cast<int>(form);
      EXPECT_EQ(back.materials()[0].textureFile, "rock.bmp") << c.name;
    }
}

TEST(XWriter, AFailedSaveLeavesWhatHadTheName) {
  // A folder of that name cannot be replaced by a file (also not by root):
  // the save fails, says why, and the folder keeps its content.
  TempDir dir;
  // The folder has content inside it, so it cannot be removed and replaced by a file.
  std::filesystem::create_directory(dir / "model.x");
  testsupport::writeText(dir / "model.x" / "inside.txt", "kept");
  std::string error;
  EXPECT_FALSE(triangle().Save(dir / "model.x", XFormat::Text, save_what::kAll, &error));
  EXPECT_NE(error, "");
  EXPECT_EQ(testsupport::readText(dir / "model.x" / "inside.txt"), "kept");
  // The directory holds exactly one entry, the folder, so no temporary file from the failed save
  // is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary file left
}

TEST(XWriter, SaveReplacesALinkInsteadOfWritingThroughIt) {
  TempDir dir;
  testsupport::writeText(dir / "target.x", "kept");
  std::filesystem::create_symlink(dir / "target.x", dir / "link.x");
  // After the save the link is a plain file, and the file it pointed to still says "kept".
  ASSERT_TRUE(triangle().Save(dir / "link.x", XFormat::Binary, save_what::kAll));
  EXPECT_EQ(testsupport::readText(dir / "target.x"), "kept");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "link.x"));
}

}  // namespace
}  // namespace zen::models
