// Drawing with OpenGL: snapshots through the program and through the
// offscreen renderer. Runs under Xvfb (tests/run-under-xvfb).

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <functional>
#include <numbers>
#include <set>

#include "testsupport/fixtures.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"
#include "viewer/offscreen_renderer.h"
#include "viewer/scene.h"
#include "viewer/texture_file.h"

namespace zen::viewer {
namespace {

using testsupport::fixture;
using testsupport::program;
using testsupport::runProgram;
using testsupport::TempDir;

bool lit(QRgb p) { return qRed(p) || qGreen(p) || qBlue(p); }

// The box around the pixels that are not background.
QRect litBounds(const QImage& image) {
  QRect r;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (lit(image.pixel(x, y))) r |= QRect(x, y, 1, 1);
  return r;
}

std::set<QRgb> colours(const QImage& image) {
  std::set<QRgb> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (lit(image.pixel(x, y))) out.insert(image.pixel(x, y));
  return out;
}

QImage snapshot(const TempDir& dir, const std::string& mode) {
  const auto out = dir / ("cube-" + mode + ".png");
  const auto r = runProgram(program("Gyrolume"), {"--snapshot", out.string(), "--mode", mode, fixture("game/cube.msh").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return QImage(QString::fromStdString(out.string()));
}

TEST(Snapshot, TheCubeSitsWhereTheCameraRulesPutIt) {
  TempDir dir;
  // The front face of cube.msh, scaled to z = -0.6 and +-0.6 wide, is 3.4
  // in front of the camera: 320 * 0.6 / 3.4 / 0.5 = 112.9 pixels each way
  // from the centre of 640x480.
  for (const std::string mode : {"gouraud", "flat", "wireframe"}) {
    const QImage image = snapshot(dir, mode);
    ASSERT_EQ(image.size(), QSize(640, 480)) << mode;
    const QRect box = litBounds(image);
    EXPECT_NEAR(box.left(), 207, 1) << mode;
    EXPECT_NEAR(box.right(), 432, 1) << mode;
    EXPECT_NEAR(box.top(), 127, 1) << mode;
    EXPECT_NEAR(box.bottom(), 352, 1) << mode;
  }
}

TEST(Snapshot, ShadingModesDifferAsTheyShould) {
  TempDir dir;
  // Straight on, the front face faces the light: full white when filled.
  const QImage gouraud = snapshot(dir, "gouraud");
  EXPECT_EQ(gouraud.pixel(320, 240), qRgb(255, 255, 255));
  // Wireframe: edges drawn, the faces' insides (off the diagonal) left black.
  const QImage wire = snapshot(dir, "wireframe");
  EXPECT_FALSE(lit(wire.pixel(380, 300)));
  EXPECT_FALSE(lit(wire.pixel(260, 180)));
  EXPECT_FALSE(lit(wire.pixel(300, 320)));
  bool leftEdge = false;
  for (int x = 205; x <= 210; ++x) leftEdge |= lit(wire.pixel(x, 240));
  EXPECT_TRUE(leftEdge);
  EXPECT_LT(colours(wire).size() + 0u, 5u);
}

// A cube of six four-corner faces around the origin, in a red material.
constexpr const char* kRedCube = R"(xof 0302txt 0032
Mesh cube {
 8;
 -1;-1;-1;, -1;1;-1;, 1;1;-1;, 1;-1;-1;, -1;-1;1;, -1;1;1;, 1;1;1;, 1;-1;1;;
 6;
 4;0,1,2,3;, 4;4,5,1,0;, 4;3,2,6,7;, 4;1,5,6,2;, 4;4,0,3,7;, 4;7,6,5,4;;
 MeshMaterialList { 1; 1; 0;; Material { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }
}
)";

// A square facing the camera in a white material, its texture over it whole.
constexpr const char* kTexturedSquare = R"(xof 0302txt 0032
Mesh square {
 4;
 -1;-1;0;, -1;1;0;, 1;1;0;, 1;-1;0;;
 1;
 4;0,1,2,3;;
 MeshTextureCoords { 4; 0;1;, 0;0;, 1;0;, 1;1;; }
 MeshMaterialList { 1; 1; 0;;
  Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "textures\\four.png"; } }
 }
}
)";

bool near(QRgb p, int r, int g, int b, int tolerance) {
  return std::abs(qRed(p) - r) <= tolerance && std::abs(qGreen(p) - g) <= tolerance && std::abs(qBlue(p) - b) <= tolerance;
}

bool any(const QImage& image, const std::function<bool(QRgb)>& is) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (is(image.pixel(x, y))) return true;
  return false;
}

TEST(Snapshot, ModelsShowTheirColours) {
  TempDir dir;
  testsupport::writeText(dir / "red.x", kRedCube);
  testsupport::writeText(dir / "square.x", kTexturedSquare);
  QImage four(2, 2, QImage::Format_RGB32);  // found beside the model, whatever folder the name gives
  four.setPixel(0, 0, qRgb(255, 0, 0));
  four.setPixel(1, 0, qRgb(0, 255, 0));
  four.setPixel(0, 1, qRgb(0, 0, 255));
  four.setPixel(1, 1, qRgb(255, 255, 0));
  ASSERT_TRUE(four.save(QString::fromStdString((dir / "four.png").string())));
  const auto centre = [](const QImage& i) { return i.pixel(i.width() / 2, i.height() / 2); };
  const struct {
    std::filesystem::path model;
    const char* mode;
    std::function<void(const QImage&)> check;
  } cases[] = {
      // The front face looks at the light: its material's colour in full.
      {dir / "red.x", "flat", [&](const QImage& i) { EXPECT_EQ(centre(i), qRgb(255, 0, 0)); }},
      {dir / "red.x", "gouraud", [&](const QImage& i) { EXPECT_EQ(centre(i), qRgb(255, 0, 0)); }},
      // Unlit edges in the material's colour; the face's diagonal (through
      // the centre) is no edge of it.
      {dir / "red.x", "wireframe",
       [&](const QImage& i) {
         EXPECT_FALSE(lit(centre(i)));
         EXPECT_EQ(colours(i), std::set<QRgb>{qRgb(255, 0, 0)});
       }},
      // A material of 0.8 grey.
      {fixture("x/test.x"), "gouraud", [&](const QImage& i) { EXPECT_TRUE(near(centre(i), 204, 204, 204, 3)) << std::hex << centre(i); }},
      {fixture("x/test.x"), "flat", [&](const QImage& i) { EXPECT_TRUE(near(centre(i), 204, 204, 204, 3)) << std::hex << centre(i); }},
      // Vertex colours, red and white corners on the face in front.
      {fixture("x/kwxport_test_cubewithvcolors.x"), "gouraud",
       [&](const QImage& i) {
         EXPECT_TRUE(any(i, [](QRgb p) { return near(p, 255, 0, 0, 12); }));
         EXPECT_TRUE(any(i, [](QRgb p) { return near(p, 255, 255, 255, 12); }));
       }},
      // A game mesh is white; its wireframe has one colour, whatever the
      // direction of its faces.
      {fixture("game/wuson.msh"), "wireframe", [&](const QImage& i) { EXPECT_EQ(colours(i), std::set<QRgb>{qRgb(255, 255, 255)}); }},
      {fixture("game/cube.msh"), "gouraud", [&](const QImage& i) { EXPECT_EQ(centre(i), qRgb(255, 255, 255)); }},
      // The texture's four pixels, one in each quarter of the square.
      {dir / "square.x", "gouraud",
       [&](const QImage& i) {
         EXPECT_EQ(i.pixel(260, 180), qRgb(255, 0, 0));
         EXPECT_EQ(i.pixel(380, 180), qRgb(0, 255, 0));
         EXPECT_EQ(i.pixel(260, 300), qRgb(0, 0, 255));
         EXPECT_EQ(i.pixel(380, 300), qRgb(255, 255, 0));
       }},
      {dir / "square.x", "flat", [&](const QImage& i) { EXPECT_EQ(i.pixel(380, 300), qRgb(255, 255, 0)); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    const auto out = dir / ("shot" + std::to_string(n++) + ".png");
    const auto r = runProgram(program("Gyrolume"), {"--snapshot", out.string(), "--mode", c.mode, c.model.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    SCOPED_TRACE(c.model.filename().string() + " " + c.mode);
    // test.x names a texture that is not there: drawn in its material's colour, and said.
    EXPECT_EQ(r.err.find("test.png cannot be read") != std::string::npos, c.model.filename() == "test.x") << r.err;
    c.check(QImage(QString::fromStdString(out.string())).convertToFormat(QImage::Format_RGB32));
  }
}

TEST(TextureFile, ReadsTheGamesBitmapsAndTgaAndStaysInTheModelsFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir / "models");
  for (const char* f : {"rose.btm", "rose.btm.tga"}) std::filesystem::copy_file(fixture(std::string("game/") + f), dir / "models" / f);
  // The bitmap through its palette is what the converter writes as TGA.
  const TextureFile bitmap = readTexture(dir / "models", "rose.btm");
  const TextureFile tga = readTexture(dir / "models", "C:\\art\\rose.btm.tga");
  ASSERT_FALSE(bitmap.picture.isNull()) << bitmap.error;
  ASSERT_FALSE(tga.picture.isNull()) << tga.error;
  EXPECT_EQ(bitmap.picture.size(), QSize(70, 46));
  EXPECT_EQ(bitmap.picture, tga.picture);
  // A name never leads out of the model's folder.
  testsupport::writeText(dir / "outside.png", "x");
  for (const char* name : {"../outside.png", "..\\outside.png", "..", "", "models/"}) {
    const TextureFile t = readTexture(dir / "models", name);
    EXPECT_TRUE(t.picture.isNull()) << name;
    EXPECT_NE(t.error, "") << name;
  }
  testsupport::writeText(dir / "models" / "junk.png", "no picture");
  EXPECT_TRUE(readTexture(dir / "models", "junk.png").picture.isNull());
}

class Offscreen : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(renderer.create(&error)) << error;
    scene.setDeviceSize(320, 240);
    ASSERT_TRUE(scene.InitScene(fixture("game/cube.msh").string(), loader).shown);
  }
  OffscreenRenderer renderer;
  Scene scene;
  models::CMeshFile loader;
};

TEST_F(Offscreen, FlatGivesOneColourPerFaceGouraudBlends) {
  // Turned half round, the cube shows its back: two triangles, one of them
  // tilted by the corner pulled out to z = 1.5, their shared corners
  // smoothed together (the fold is far below the crease angle).
  scene.meshFrame().AddRotation(Combine::Before, 0, 1, 0, std::numbers::pi_v<float>);
  scene.SetQuality(RenderQuality::Flat);
  const QImage flat = renderer.render(scene);
  EXPECT_EQ(colours(flat).size(), 2u);
  scene.SetQuality(RenderQuality::Gouraud);
  const QImage gouraud = renderer.render(scene);
  EXPECT_GT(colours(gouraud).size(), 8u);
  EXPECT_EQ(litBounds(flat), litBounds(gouraud));
}

TEST_F(Offscreen, RedrawingDrawsTheSameWithoutAnotherUpload) {
  const QImage first = renderer.render(scene);
  scene.mouseDown(100, 100);
  scene.mouseMove(mouse_button::kLeft, 130, 110);
  const QImage turned = renderer.render(scene);
  EXPECT_NE(first, turned);
  // Some of the side now shows, lit less than the front.
  EXPECT_GT(colours(turned).size(), 1u);
  EXPECT_EQ(renderer.render(scene), turned);
}

TEST(SnapshotProgram, DrawsTheSamePicturesWithoutAnyWindowSystem) {
  TempDir dir;
  testsupport::writeText(dir / "red.x", kRedCube);
  const struct {
    std::filesystem::path model;
    const char* mode;
  } cases[] = {{fixture("game/cube.msh"), "gouraud"}, {fixture("game/cube.msh"), "flat"}, {fixture("game/wuson.msh"), "wireframe"},
               {fixture("x/kwxport_test_cubewithvcolors.x"), "gouraud"}, {dir / "red.x", "flat"}};
  for (const auto& c : cases) {
    const auto here = dir / "here.png", bare = dir / "bare.png";
    auto r = runProgram(program("Gyrolume"), {"--snapshot", here.string(), "--mode", c.mode, c.model.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // No X server, no Wayland, no platform chosen: EGL without any surface.
    r = runProgram("/usr/bin/env", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", program("Gyrolume").string(),
                                    "--snapshot", bare.string(), "--mode", c.mode, c.model.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QImage withDisplay = QImage(QString::fromStdString(here.string())).convertToFormat(QImage::Format_RGB32);
    const QImage without = QImage(QString::fromStdString(bare.string())).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(withDisplay, without) << c.model << " " << c.mode;
    EXPECT_TRUE(litBounds(without).isValid());
  }
}

TEST(SnapshotProgram, ReportsWhatGoesWrong) {
  TempDir dir;
  const auto out = (dir / "out.png").string();
  const auto gyrolume = program("Gyrolume");
  auto r = runProgram(gyrolume, {"--snapshot", out, (dir / "missing.x").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot load"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(out));
  // Without a window system a model that cannot be loaded is still only that.
  r = runProgram("/usr/bin/env", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", gyrolume.string(),
                                  "--snapshot", out, (dir / "missing.x").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot load"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("window system"), std::string::npos) << r.err;
  testsupport::writeText(dir / "junk.msh", "no model at all");
  r = runProgram(gyrolume, {"--snapshot", out, (dir / "junk.msh").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err, "");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--snapshot", out},
           {"--snapshot", out, "--size", "0x10", "m.x"},
           {"--snapshot", out, "--size", "640", "m.x"},
           {"--snapshot", out, "--mode", "shiny", "m.x"},
           {"--snapshot", out, "a.x", "b.x"}}) {
    r = runProgram(gyrolume, args);
    EXPECT_EQ(r.exitCode, 2) << args.back();
    EXPECT_NE(r.err.find("usage"), std::string::npos);
  }
  r = runProgram(gyrolume, {"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("--snapshot"), std::string::npos);
  // The window takes one model at most.
  r = runProgram(gyrolume, {"a.x", "b.x"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("usage"), std::string::npos);
  // An .x model in another size.
  r = runProgram(gyrolume, {"--snapshot", out, "--size", "200x100", fixture("x/test_cube_compressed.x").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const QImage image(QString::fromStdString(out));
  EXPECT_EQ(image.size(), QSize(200, 100));
  EXPECT_TRUE(litBounds(image).isValid());
}

}  // namespace
}  // namespace zen::viewer

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
