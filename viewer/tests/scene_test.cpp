/*
 * Tests Scene's handling of a model: loading through InitScene with a CMeshFile loader, scaling to
 * a largest extent of 1.5, camera and projection placement, mouse-driven turning, translating and
 * zooming, the two-step buildModel and install path, and the information text. Loads that fail or
 * leave nothing to show are checked to leave the shown model, its rotation and the camera as they
 * were. The SceneTest fixture gives each test a 640x480 scene, a temporary folder, one shared
 * loader and the cube fixture's path. Standalone tests cover render quality after a size change,
 * counts kept across .x saves in three forms, and mesh files whose counts are damaged.
 */
#include "viewer/scene.h"

#include <gtest/gtest.h>

#include "core/little_endian.h"
#include "mesh/mesh_format.h"
#include "mesh/mesh_loader.h"
#include "mesh/mesh_writer.h"
#include "models/exchange/model_import.h"
#include "testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace zen::viewer {
namespace {

using testsupport::fixture;
using testsupport::TempDir;

// Compares each axis separately with an absolute tolerance, so a failure names the axis that is
// off.
void expectNear(models::Vector3 actual, models::Vector3 expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class SceneTest : public testing::Test {
 protected:
  void SetUp() override {
    // The size is set before any load; the pixel arithmetic in the camera test assumes 640 by 480.
    scene.setDeviceSize(640, 480);
    cube = fixture("game/cube.msh").string();
  }
  // Every load in a test goes through the same loader object.
  SceneLoad load(const std::string& path) { return scene.InitScene(path, loader); }
  // Writes a mesh whose vertices are given.
  std::string meshFile(const std::string& name, const std::vector<models::Vector3>& points) {
    mesh::Mesh m;
    for (const models::Vector3& p : points) {
      m.vertices.push_back({p.x, p.y, p.z});
      m.normals.push_back({0, 0, -1});
    }
    // The single triangle indexes vertices 0, 1 and 2, so points needs at least three entries;
    // every vertex gets the normal (0, 0, -1).
    m.polygons.push_back({{0, 1, 2}, 0});
    // The mesh is serialised by writeMesh into the temporary folder, and the returned path is what
    // load takes.
    testsupport::writeFile(dir / name, mesh::writeMesh(m));
    return (dir / name).string();
  }

  TempDir dir;
  Scene scene;
  models::CMeshFile loader;
  std::string cube;
};

TEST_F(SceneTest, LoadingScalesTheModelToALargestExtentOf1Point5) {
  // Before any load there is neither a model nor a viewport.
  EXPECT_FALSE(scene.loaded());
  EXPECT_FALSE(scene.hasViewport());
  const SceneLoad result = load(cube);
  EXPECT_TRUE(result.shown);
  EXPECT_TRUE(result.meshFile);
  // The information pane describes the mesh shown.
  EXPECT_TRUE(result.hasInfo);
  EXPECT_EQ(result.info, testsupport::readText(testsupport::fixture("game/cube.msh.info.txt")));
  EXPECT_TRUE(scene.loaded());
  const models::Box box = scene.visual()->GetBox();
  // The z span of 2.5 is the largest, so the factor is 1.5 / 2.5 = 0.6, giving -1 * 0.6 = -0.6 and
  // 1.5 * 0.6 = 0.9 below.
  EXPECT_FLOAT_EQ(box.largestExtent(), 1.5f);
  // cube.msh spans z from -1 to 1.5: scaled about the origin, not centred.
  EXPECT_FLOAT_EQ(box.min.z, -0.6f);
  EXPECT_FLOAT_EQ(box.max.z, 0.9f);
  // The camera carries the origin to (0, 0, -4), the same point a later test finds as
  // kStartCamera.
  expectNear(scene.camera().Transform({0, 0, 0}), {0, 0, -4});
  // The light shines along +z, the way the camera looks.
  expectNear(scene.towardsLight(), {0, 0, -1});

  // A large model ends up the same size.
  load(meshFile("big.msh", {{0, 0, 0}, {3000, 0, 0}, {0, 100, 0}}));
  // Here x spans 3000, so the factor is 1.5 / 3000 = 0.0005.
  EXPECT_FLOAT_EQ(scene.visual()->GetBox().largestExtent(), 1.5f);
}

TEST_F(SceneTest, TheCameraRulesPutTheFrontFaceWhereExpected) {
  load(cube);
  // The front face (z = -0.6 after scaling, 3.4 in front of the camera) has
  // its corners at +-0.6 / 3.4 / 0.5 of half the longer side, with square
  // pixels, landscape or portrait.
  for (const auto& [width, height] : {std::pair{640, 480}, std::pair{480, 640}}) {
    scene.setDeviceSize(width, height);
    // Points are row vectors, so the model transform comes first and the view and projection after
    // it.
    const models::Matrix4 m = scene.modelTransform() * scene.viewProjection();
    const models::Vector3 corner = m.transformPoint({0.6f, 0.6f, -0.6f});
    // The homogeneous w of the corner (0.6, 0.6, -0.6, 1), taken from the matrix's fourth column
    // and divided out by hand on the next line.
    const float w = 0.6f * m.at(0, 3) + 0.6f * m.at(1, 3) - 0.6f * m.at(2, 3) + m.at(3, 3);
    // Normalised x and y from -1..1 are mapped to pixels, with y flipped because pixel rows grow
    // downwards.
    const float px = (corner.x / w + 1) / 2 * width, py = (1 - corner.y / w) / 2 * height;
    // About 112.94 pixels. The longer side's half is 320 in both orientations, so the same offset
    // holds for 640x480 and 480x640: at 640x480 the corner lands near (432.9, 127.1).
    const double half = 320 * 0.6 / 3.4 / 0.5;
    EXPECT_NEAR(px, width / 2 + half, 1e-3) << width;
    EXPECT_NEAR(py, height / 2 - half, 1e-3) << width;
    // w is the face's distance from the camera: 4 - 0.6 = 3.4.
    EXPECT_NEAR(w, 3.4f, 1e-5);
  }
}

TEST_F(SceneTest, AModelWithoutSizeChangesNothing) {
  load(cube);
  // Moving the camera and then turning first makes the unchanged-state checks after the failed
  // load meaningful.
  scene.clickTranslate(true);
  scene.mouseDown(10, 10);
  scene.mouseMove(mouse_button::kLeft, 20, 20);
  scene.clickRotate(true);
  scene.mouseMove(mouse_button::kLeft, 40, 25);
  const models::MeshBuilder* before = scene.visual();
  const models::Matrix4 turn = scene.meshFrame().transform();
  const models::Vector3 camera = scene.cameraPosition();

  // All three vertices are (1, 2, 3), so the box has no extent to scale to 1.5.
  const SceneLoad result = load(meshFile("point.msh", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}));
  EXPECT_FALSE(result.shown);
  // Nothing is shown, yet no failure is reported: a model without size is not an error.
  EXPECT_TRUE(result.failure.empty());
  EXPECT_EQ(scene.visual(), before);
  // Still the cube's 8 vertices.
  EXPECT_EQ(scene.visual()->GetVertexCount(), 8u);
  EXPECT_EQ(scene.meshFrame().transform(), turn);
  EXPECT_EQ(scene.cameraPosition(), camera);
  EXPECT_TRUE(scene.loaded());
}

TEST_F(SceneTest, AFileThatCannotBeLoadedChangesNothingAndSaysWhy) {
  load(cube);
  const models::MeshBuilder* before = scene.visual();
  testsupport::writeText(dir / "broken.x", "xof 0302txt 0032\nMesh { 3; 1;2;3;, oops");
  // A truncated .x text, a path that does not exist and a folder each take the failure path.
  for (const std::string& path : {(dir / "broken.x").string(), (dir / "missing.x").string(), dir.path().string()}) {
    const SceneLoad result = load(path);
    EXPECT_FALSE(result.shown) << path;
    EXPECT_FALSE(result.failure.empty()) << path;
    EXPECT_EQ(scene.visual(), before) << path;
  }
}

TEST_F(SceneTest, AnXModelGetsItsCountsAsInformation) {
  const SceneLoad result = load(fixture("x/test_cube_text.x").string());
  EXPECT_TRUE(result.shown);
  EXPECT_FALSE(result.meshFile);
  ASSERT_TRUE(result.hasInfo);
  EXPECT_EQ(result.info, "Vertexes : 24\r\nPolygons : 12\r\n");
}

TEST_F(SceneTest, ASecondLoadResetsCameraAndRotation) {
  load(cube);
  scene.mouseDown(0, 0);
  // In the default rotate mode a left drag turns the model, and any other button moves the camera.
  scene.mouseMove(mouse_button::kLeft, 30, 5);      // turn
  scene.mouseMove(mouse_button::kRight, 30, 50);    // come closer
  ASSERT_NE(scene.meshFrame().transform(), models::Matrix4::identity());
  ASSERT_NE(scene.cameraPosition(), Scene::kStartCamera);
  load(cube);
  EXPECT_EQ(scene.meshFrame().transform(), models::Matrix4::identity());
  EXPECT_EQ(scene.cameraPosition(), Scene::kStartCamera);
  expectNear(scene.camera().Transform({0, 0, 0}), Scene::kStartCamera);
}

TEST_F(SceneTest, TranslateMovesTheCameraAgainstThePointer) {
  load(cube);
  scene.clickTranslate(true);
  scene.mouseDown(100, 100);
  // Each move shifts the camera by a fixed 0.05 per axis against the sign of the pointer's change
  // since the last position, whatever its size: +10 and +4 pixels both give 0.05.
  EXPECT_TRUE(scene.mouseMove(mouse_button::kLeft, 110, 104));  // right and down
  expectNear(scene.cameraPosition(), {-0.05f, 0.05f, -4});
  // Measured from (110, 104), not from the mouse-down point: x changes by -5, so x returns to 0.
  scene.mouseMove(mouse_button::kLeft, 105, 104);  // left only
  expectNear(scene.cameraPosition(), {0, 0.05f, -4});
  expectNear(scene.camera().Transform({0, 0, 0}), {0, 0.05f, -4});
  EXPECT_EQ(scene.meshFrame().transform(), models::Matrix4::identity());  // nothing turned
  // Any other button: down comes closer, up goes back; x plays no part.
  scene.mouseMove(mouse_button::kRight, 300, 110);
  expectNear(scene.cameraPosition(), {0, 0.05f, -3.8f});
  scene.mouseMove(mouse_button::kMiddle, 300, 90);
  expectNear(scene.cameraPosition(), {0, 0.05f, -4.0f});
}

TEST_F(SceneTest, ZoomRecentresButKeepsTheStoredOffsets) {
  load(cube);
  scene.clickTranslate(true);
  scene.mouseDown(0, 0);
  scene.mouseMove(mouse_button::kLeft, 5, 5);
  // A zoom step is 0.2. The camera transform drops the x and y offsets, while cameraPosition still
  // holds them.
  scene.zoomIn();
  expectNear(scene.camera().Transform({0, 0, 0}), {0, 0, -3.8f});
  expectNear(scene.cameraPosition(), {-0.05f, 0.05f, -3.8f});
  scene.zoomOut();
  scene.zoomOut();
  expectNear(scene.camera().Transform({0, 0, 0}), {0, 0, -4.2f});
  // The next translation goes on from the stored offsets.
  scene.mouseMove(mouse_button::kLeft, 10, 10);
  // The move from (5, 5) to (10, 10) adds one more 0.05 step to the stored offsets: -0.05 becomes
  // -0.1 and 0.05 becomes 0.1.
  expectNear(scene.camera().Transform({0, 0, 0}), {-0.1f, 0.1f, -4.2f});
}

TEST_F(SceneTest, RotateAndTranslateAreExclusive) {
  // Rotate is pressed in a fresh scene.
  EXPECT_TRUE(scene.rotatePressed());
  EXPECT_FALSE(scene.translatePressed());
  scene.clickTranslate(true);
  EXPECT_FALSE(scene.rotatePressed());
  EXPECT_TRUE(scene.translatePressed());
  scene.clickRotate(true);
  EXPECT_TRUE(scene.rotatePressed());
  EXPECT_FALSE(scene.translatePressed());
  scene.clickRotate(false);  // releasing Rotate presses Translate
  EXPECT_TRUE(scene.translatePressed());
}

TEST_F(SceneTest, AMoveWithoutDistanceDoesNotTurn) {
  load(cube);
  scene.mouseDown(50.4f, 60.6f);
  // 50.4 and 50.2 both round to 50, and 60.6 and 61.4 both round to 61, so the move covers no
  // distance.
  scene.mouseMove(mouse_button::kLeft, 50.2f, 61.4f);  // rounds to the same pixel
  EXPECT_EQ(scene.meshFrame().transform(), models::Matrix4::identity());
}

TEST_F(SceneTest, MovesNeedALoadedModelAndAButtonThatWentDownHere) {
  EXPECT_FALSE(scene.mouseMove(mouse_button::kLeft, 10, 10));
  // A press made with no model loaded does not start a drag, even after a load.
  scene.mouseDown(0, 0);  // before any model: ignored
  load(cube);
  EXPECT_FALSE(scene.mouseMove(mouse_button::kLeft, 10, 10));
  scene.mouseDown(0, 0);
  // Releasing the button ends the drag, so later moves are refused.
  scene.mouseUp();
  EXPECT_FALSE(scene.mouseMove(mouse_button::kLeft, 10, 10));
  EXPECT_EQ(scene.meshFrame().transform(), models::Matrix4::identity());
}

TEST_F(SceneTest, TheTrackballTurnsByRatioOfDistanceToRadius) {
  load(cube);
  scene.mouseDown(100, 100);
  scene.mouseMove(mouse_button::kLeft, 130, 140);  // r = 50, d = 50 * sqrt(2)
  // The axis is the drag (30, 40) with its parts swapped and negated, over its length 50; the
  // angle is 1/√2, about 0.707.
  const models::Matrix4 expected = models::Matrix4::rotation({-40.0f / 50, -30.0f / 50, 0}, 1 / std::sqrt(2.0f));
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(scene.meshFrame().transform().m[i], expected.m[i], 1e-6) << i;
}

TEST_F(SceneTest, DraggingRightTurnsTheNearSurfaceRight) {
  load(cube);
  const models::Vector3 nearPoint{0, 0, -0.6f};  // the middle of the face towards the camera
  scene.mouseDown(100, 100);
  scene.mouseMove(mouse_button::kLeft, 120, 100);
  const models::Vector3 moved = scene.meshFrame().Transform(nearPoint);
  EXPECT_GT(moved.x, 0.1f);
  EXPECT_NEAR(moved.y, 0, 1e-6);
  // Dragging down turns it down; the turns add up in the model's frame.
  Scene other;
  other.setDeviceSize(640, 480);
  other.InitScene(cube, loader);
  other.mouseDown(100, 100);
  other.mouseMove(mouse_button::kLeft, 100, 120);
  EXPECT_LT(other.meshFrame().Transform(nearPoint).y, -0.1f);
}

TEST_F(SceneTest, ABuiltModelEntersTheSceneOnlyWhenInstalled) {
  ASSERT_TRUE(load(cube).shown);
  scene.mouseDown(100, 100);
  scene.mouseMove(mouse_button::kLeft, 130, 100);
  const models::Matrix4 turned = scene.meshFrame().transform();
  const models::MeshBuilder* shown = scene.visual();
  // Building touches no scene: the cube stays, turned as it was.
  BuiltModel built = Scene::buildModel(fixture("game/wuson.msh").string(), loader);
  ASSERT_NE(built.builder, nullptr);
  EXPECT_FALSE(built.report.shown);
  EXPECT_EQ(scene.visual(), shown);
  EXPECT_EQ(scene.meshFrame().transform().m, turned.m);
  const models::MeshBuilder* model = built.builder.get();
  // Installing it makes a new scene around it, unturned.
  EXPECT_TRUE(scene.install(std::move(built)).shown);
  EXPECT_EQ(scene.visual(), model);
  EXPECT_EQ(scene.visual()->GetFaceCount(), 3732u);
  // Installing starts the new model unturned.
  EXPECT_EQ(scene.meshFrame().transform().m, models::Matrix4{}.m);
  expectNear(scene.camera().Transform({0, 0, 0}), {0, 0, -4});
  // A build that failed installs nothing and says why.
  const SceneLoad failed = scene.install(Scene::buildModel((dir / "missing.x").string(), loader));
  EXPECT_FALSE(failed.shown);
  EXPECT_FALSE(failed.failure.empty());
  EXPECT_EQ(scene.visual(), model);
}

TEST(SceneDevice, ALayoutChangeBringsGouraudBack) {
  Scene scene;
  // Changing the device size puts quality back to Gouraud, even when Wireframe was chosen.
  scene.SetQuality(qualityOfMode(0));
  EXPECT_EQ(scene.quality(), RenderQuality::Wireframe);
  scene.setDeviceSize(800, 600);
  EXPECT_EQ(scene.quality(), RenderQuality::Gouraud);
  // Mode indices 0, 1 and 2 map to these fixed enum values.
  EXPECT_EQ(static_cast<int>(qualityOfMode(0)), 64);
  EXPECT_EQ(static_cast<int>(qualityOfMode(1)), 136);
  EXPECT_EQ(static_cast<int>(qualityOfMode(2)), 137);
}


// Three vertices on one point and one face over them.
const std::string kPointX = R"(xof 0302txt 0032
Mesh point {
 3;
 1.0;2.0;3.0;,
 1.0;2.0;3.0;,
 1.0;2.0;3.0;;
 1;
 3;0,1,2;;
}
)";

// What the window shows as a model's counts after loading it.
std::string infoOf(const std::filesystem::path& path) {
  models::CMeshFile loader;
  const BuiltModel built = Scene::buildModel(path.string(), loader);
  EXPECT_TRUE(built.report.failure.empty()) << path << ": " << built.report.failure;
  // An .x model's report already carries its count text; for a game mesh the same CRLF format is
  // built from the builder's counts.
  if (!built.report.meshFile) return built.report.info;
  // A game mesh's text describes it; its builder holds the counts.
  if (!built.builder) return "nothing shown";
  return "Vertexes : " + std::to_string(built.builder->GetVertexCount()) + "\r\nPolygons : " +
         std::to_string(built.builder->GetFaceCount()) + "\r\n";
}

TEST(SceneModels, CountsStayAsTheFileHoldsThemAfterSavingInEachForm) {
  TempDir dir;
  testsupport::writeText(dir / "point.x", kPointX);
  const struct {
    std::filesystem::path file;
    const char* info;
  } cases[] = {
      {dir / "point.x", "Vertexes : 3\r\nPolygons : 1\r\n"},
      {fixture("x/test_cube_text.x"), "Vertexes : 24\r\nPolygons : 12\r\n"},
      {fixture("game/cube.x"), "Vertexes : 8\r\nPolygons : 12\r\n"},
      {fixture("game/cube.msh"), "Vertexes : 8\r\nPolygons : 12\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(infoOf(c.file), c.info) << c.file;
    // Loaded as the window loads it (normals made again), then saved.
    models::MeshBuilder model;
    models::CMeshFile loader;
    std::string error;
    // Initialize decides whether the file is read as a game mesh; if not, the .x importer takes
    // it.
    if (loader.Initialize(c.file.string()))
      loader.LoadWith(model);
    else
      ASSERT_TRUE(models::importModelHere(c.file, model, &error)) << error;
    model.GenerateNormals(Scene::kCreaseAngle, true);
    for (models::XFormat form : {models::XFormat::Text, models::XFormat::Binary, models::XFormat::Compressed}) {
      // The enum's integer value names the file, so each form writes a file of its own.
      const auto saved = dir / ("saved" + std::to_string(static_cast<int>(form)) + ".x");
      ASSERT_TRUE(model.Save(saved, form, models::save_what::kAll, &error)) << error;
      EXPECT_EQ(infoOf(saved), c.info) << c.file << " form " << static_cast<int>(form);
      models::MeshBuilder back;
      ASSERT_TRUE(models::importModelHere(saved, back, &error)) << error;
      // The round trip must also keep the vertices' order and their use at polygon corners.
      EXPECT_EQ(back.vertices(), model.vertices()) << c.file;  // in the same order
      EXPECT_EQ(back.cornerVertices(), model.cornerVertices()) << c.file;
    }
  }
}

// A mesh whose counts lie is shown as damaged, not read past its end.
TEST(SceneModels, AMeshWhoseCountsLieIsDamaged) {
  const testsupport::Bytes cube = testsupport::readFile(testsupport::fixture("game/cube.msh"));
  // The body begins after the section offset plus one header, and its first u32 is the vertex
  // count.
  const std::size_t body = mesh::readMeshHeaders(cube).sectionOffset() + mesh::kHeaderSize;
  const std::size_t vertices = core::readU32le(cube.data() + body);
  const struct {
    const char* what;
    std::size_t at;
  } cases[] = {{"vertex count", body}, {"polygon count", body + 4 + 16 * vertices}};
  TempDir dir;
  for (const auto& c : cases) {
    testsupport::Bytes patched = cube;
    // Bytes FF FF FF 7F, read little-endian, give 0x7FFFFFFF, the largest positive 32-bit count.
    for (int i = 0; i < 4; ++i) patched[c.at + i] = i == 3 ? 0x7F : 0xFF;
    testsupport::writeFile(dir / "patched.msh", patched);
    Scene scene;
    models::CMeshFile loader;
    const SceneLoad load = scene.InitScene((dir / "patched.msh").string(), loader);
    EXPECT_FALSE(load.shown) << c.what;
    EXPECT_TRUE(load.failure.starts_with("the mesh is damaged: ")) << c.what << ": " << load.failure;
    // The failure text must name the count that was patched.
    EXPECT_NE(load.failure.find(c.what), std::string::npos) << load.failure;
  }
}

}  // namespace
}  // namespace zen::viewer
