// Models in 3-D in the explorer's preview, drawn by the viewer's renderer:
// the same pixels as Gyrolume's snapshot of the same file at the same size,
// the viewer's mouse rules, archive members drawn and handed to Gyrolume
// without a file written. OpenGL needs a window system: this runs under
// Xvfb (viewer/tests/run-under-xvfb).

#include <QLabel>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <set>

#include "explorer/member_preview.h"
#include "explorer/member_split.h"
#include "explorer/model_preview.h"
#include "explorer/preview_viewport.h"
#include "explorer/tests/demo_window.h"
#include "mesh/mesh_writer.h"
#include "viewer/render_view.h"
#include "viewer/scene.h"

namespace zen::explorer {
namespace {

namespace fs = std::filesystem;
using testsupport::fixture;

std::set<fs::path> everyFile(const fs::path& root) {
  std::set<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) files.insert(e.path());
  return files;
}

class ModelWindow : public Window {
 protected:
  void SetUp() override {
    // Temporary files would land here: the tests see that none do.
    savedTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    fs::create_directories(tmp.path() / "t");
    setenv("TMPDIR", (tmp.path() / "t").c_str(), 1);
    Window::SetUp();
    models = demo / "models";
    fs::create_directories(models);
    for (const char* f : {"game/cube.msh", "x/kwxport_test_cubewithvcolors.x", "x/test.x"})
      fs::copy_file(fixture(f), models / fs::path(f).filename());
    reopen();
  }
  void TearDown() override {
    Window::TearDown();
    if (savedTmp.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", savedTmp.c_str(), 1);
  }
  // The window again, with "Open in Gyrolume" starting `viewer`.
  void reopen() {
    window.reset();
    frmMain::Options options;
    options.programFolder = qpath(dir.path() / "bin");
    options.startFolder = qpath(demo);
    options.fileDialog = &dialog;
    options.messages = &messages;
    window = std::make_unique<frmMain>(options);
    window->setViewerProgram(qpath(viewer));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->modelPreview(), nullptr) << "made with the first model";
  }
  ModelPreview& preview() {
    // The first is made once the double-click time has passed after a click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->modelPreview() != nullptr; }, 10000)) << "OpenGL draws under Xvfb";
    return *window->modelPreview();
  }
  // Waits until the preview has no load running; true when it shows a model.
  bool shown() {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !preview().loading(); }, 60000));
    QApplication::processEvents();
    return preview().isVisible();
  }
  QImage drawn() { return preview().view()->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }
  // Gyrolume's snapshot of `model` at the preview's size.
  QImage snapshot(const fs::path& model, const std::string& mode = "gouraud") {
    const QSize size = preview().view()->size();
    const fs::path out = dir.path() / "snapshot.png";
    const auto r = testsupport::runProgram(program("Gyrolume"), {"--snapshot", out.string(), "--size",
        std::to_string(size.width()) + "x" + std::to_string(size.height()), "--mode", mode, model.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return QImage(qpath(out)).convertToFormat(QImage::Format_RGB32);
  }
  void openArchive(const fs::path& archive) {
    openFolder(fs::relative(archive.parent_path(), demo).string());
    ASSERT_TRUE(doubleClick(qpath(archive.filename())));
    ASSERT_TRUE(window->oListView()->isVisible());
  }
  // Clicks the member named `name` and waits for it to be decoded.
  bool clickMember(const std::string& name) {
    const auto names = shownMembers();
    const auto at = std::find(names.begin(), names.end(), name);
    if (at == names.end()) return false;
    QtMemberList* list = window->oListView();
    QSignalSpy decoded(&window->memberPreview(), &MemberPreview::decoded);
    const QModelIndex index = list->model()->index(static_cast<int>(at - names.begin()), 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    return decoded.wait(10000);
  }
  // A viewer program that records its arguments and draws the model it was
  // given as Gyrolume's snapshot, then ends.
  void recordingViewer(const fs::path& picture) {
    testsupport::writeText(viewer, "#!/bin/sh\nprintf '%s' \"$1\" > '" + (dir.path() / "args.txt").string() + "'\nexec '" +
                                       program("Gyrolume").string() + "' --snapshot '" + picture.string() + "' \"$1\"\n");
    fs::permissions(viewer, fs::perms::owner_all);
  }

  testsupport::TempDir tmp;
  std::string savedTmp;
  fs::path models;
  fs::path viewer = tmp.path() / "viewer.sh";
};

TEST_F(ModelWindow, AModelShowsWhenSelectedWithTheSnapshotsPixels) {
  openFolder("models");
  ASSERT_TRUE(click("cube.msh"));
  ASSERT_TRUE(shown()) << panel(1).toStdString();
  EXPECT_EQ(panel(2), "msh") << "the selection is described as before";
  const char* modes[] = {"wireframe", "flat", "gouraud"};
  std::vector<QImage> pictures;
  for (int m = 0; m < 3; ++m) {
    preview().modeAction(m)->trigger();  // one click away
    pictures.push_back(drawn());
    EXPECT_EQ(pictures.back(), snapshot(models / "cube.msh", modes[m])) << modes[m];
  }
  EXPECT_NE(pictures[0], pictures[2]);
  // Activated, the mesh reports in the report pane and stays drawn.
  QTest::keyClick(window->oFile(), Qt::Key_Return);
  EXPECT_TRUE(report().startsWith("Vertexes") || report().contains("Vertex")) << report().left(80).toStdString();
  EXPECT_FALSE(preview().loading()) << "the model shown is not loaded again";
  EXPECT_TRUE(preview().isVisible());

  // A coloured .x model.
  ASSERT_TRUE(click("kwxport_test_cubewithvcolors.x"));
  ASSERT_TRUE(shown()) << panel(1).toStdString();
  EXPECT_EQ(drawn(), snapshot(models / "kwxport_test_cubewithvcolors.x"));
  // Another kind of file: the preview goes, for a text called `.x` too.
  testsupport::writeText(models / "notes.txt", "no model");
  testsupport::writeText(models / "readme.x", "read me first\n");
  openFolder("models");
  for (const char* name : {"notes.txt", "readme.x"}) {
    ASSERT_TRUE(click("kwxport_test_cubewithvcolors.x"));
    ASSERT_TRUE(shown()) << panel(1).toStdString();
    ASSERT_TRUE(click(name));
    EXPECT_FALSE(preview().isVisible()) << name;
    EXPECT_FALSE(window->openInViewerAction()->isEnabled()) << name;
  }
}

// Setting OpenGL up for the first preview holds the window for a moment: it
// is never on the path of the click that selects the first model, so a
// double-click there is one as on any other; activated, the model shows at once.
TEST_F(ModelWindow, TheFirstPreviewIsMadeOffTheClicksPath) {
  openFolder("models");
  ASSERT_TRUE(click("cube.msh"));
  EXPECT_EQ(window->modelPreview(), nullptr) << "OpenGL set up on the click's path";
  ASSERT_TRUE(shown()) << "made once the double-click time has passed";
  EXPECT_EQ(drawn(), snapshot(models / "cube.msh"));

  reopen();
  openFolder("models");
  ASSERT_TRUE(doubleClick("test.x"));
  EXPECT_NE(window->modelPreview(), nullptr) << "activated: shown at once";
  EXPECT_TRUE(shown());
}

// An animated mesh is a mesh too: drawn in 3-D loose and as a member.
TEST_F(ModelWindow, AnAnimatedMeshPreviewsAsAMeshDoes) {
  const fs::path loose = demo / "zn" / "knot.amh";
  openFolder("zn");
  ASSERT_TRUE(click("knot.amh"));
  ASSERT_TRUE(shown()) << panel(1).toStdString();
  EXPECT_EQ(drawn(), snapshot(loose));
  ASSERT_TRUE(click("intro.seq"));
  ASSERT_FALSE(preview().isVisible()) << "no model: the preview goes";

  openArchive(demo / "zn" / "world.pak");
  ASSERT_TRUE(clickMember("knot.amh"));
  window->quickViewMemberAction()->trigger();
  ASSERT_TRUE(shown()) << panel(1).toStdString();
  EXPECT_EQ(drawn(), snapshot(loose));
}

TEST_F(ModelWindow, TheMouseTurnsAndMovesTheModelByTheViewersRules) {
  openFolder("models");
  ASSERT_TRUE(click("cube.msh"));
  ASSERT_TRUE(shown());
  const QImage before = drawn();
  // The same file in a viewer scene of the same size, given the same mouse.
  viewer::Scene expected;
  expected.setDeviceSize(preview().view()->width(), preview().view()->height());
  models::CMeshFile loader;
  ASSERT_TRUE(expected.InitScene((models / "cube.msh").string(), loader).shown);
  QWidget* view = preview().view();
  auto drag = [&](Qt::MouseButton button, QPoint from, QPoint to) {
    QTest::mousePress(view, button, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, button, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, button, {}, to);
    expected.mouseDown(from.x(), from.y());
    expected.mouseMove(button == Qt::LeftButton ? viewer::mouse_button::kLeft : viewer::mouse_button::kRight, to.x(), to.y());
    expected.mouseUp();
  };
  drag(Qt::LeftButton, {100, 100}, {130, 110});
  drag(Qt::RightButton, {100, 100}, {100, 140});
  preview().translateAction()->trigger();  // the left button moves the model now
  expected.clickTranslate(true);
  drag(Qt::LeftButton, {100, 100}, {80, 120});
  EXPECT_TRUE(preview().scene().translatePressed());
  EXPECT_FALSE(preview().rotateAction()->isChecked());
  const models::Matrix4 got = preview().scene().modelTransform(), want = expected.modelTransform();
  EXPECT_EQ(0, std::memcmp(&got, &want, sizeof got)) << "the model turned as the viewer turns it";
  const models::Matrix4 gotView = preview().scene().viewProjection(), wantView = expected.viewProjection();
  EXPECT_EQ(0, std::memcmp(&gotView, &wantView, sizeof gotView)) << "the camera moved as the viewer moves it";
  EXPECT_NE(drawn(), before);
}

// The right button through the window system, as a user presses it (the
// platform's context-menu trigger comes with it): a drag brings the model
// nearer or farther and opens no menu; a click without moving opens the
// menu once the button is up, and so does the menu key.
TEST_F(ModelWindow, ARightDragZoomsAndOnlyARightClickOpensTheMenu) {
  openFolder("models");
  ASSERT_TRUE(click("cube.msh"));
  ASSERT_TRUE(shown());
  QWidget* view = preview().view();
  QWindow* screen = window->windowHandle();
  const auto at = [&](QPoint p) { return view->mapTo(window.get(), p); };
  // Each menu that opens is counted and closed, as Escape would.
  int menus = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      ++menus;
      popup->close();
    }
  });
  closer.start(20);
  const int mode = 2;  // Gouraud, whatever the pointer passes over
  preview().setRenderMode(mode);
  struct Case {
    const char* what;
    QPoint to;       // where the button goes up, from (100, 100)
    int menus;       // menus opened
    bool zoomed;     // the camera moved
  };
  const Case cases[] = {{"a drag down", {100, 160}, 0, true},
                        {"a drag up", {100, 60}, 0, true},
                        {"a click", {100, 100}, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    menus = 0;
    const models::Matrix4 before = preview().scene().viewProjection();
    QTest::mousePress(screen, Qt::RightButton, {}, at({100, 100}));
    for (int step = 1; step <= 4; ++step)
      QTest::mouseMove(screen, at(QPoint(100, 100) + (c.to - QPoint(100, 100)) * step / 4));
    QTest::mouseRelease(screen, Qt::RightButton, {}, at(c.to));
    QTest::qWait(100);  // a menu opened on release shows and is closed
    const models::Matrix4 after = preview().scene().viewProjection();
    EXPECT_EQ(menus, c.menus);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before) != 0, c.zoomed);
    EXPECT_TRUE(preview().modeAction(mode)->isChecked()) << "no menu item was picked";
  }
  // The menu key opens it as well.
  menus = 0;
  QContextMenuEvent key(QContextMenuEvent::Keyboard, view->rect().center(), view->mapToGlobal(view->rect().center()));
  QApplication::sendEvent(view, &key);
  QTest::qWait(100);
  EXPECT_EQ(menus, 1);
}

TEST_F(ModelWindow, AMeshMemberPreviewsAndOpensInGyrolumeWithoutAFile) {
  const fs::path archive = demo / "zn" / "world.pak";
  const fs::path picture = dir.path() / "viewer.png";
  recordingViewer(picture);
  const std::set<fs::path> before = everyFile(dir.path());
  openArchive(archive);
  ASSERT_TRUE(clickMember("knot.msh"));
  window->quickViewMemberAction()->trigger();
  ASSERT_TRUE(shown()) << panel(1).toStdString();
  EXPECT_TRUE(window->memberSplit()->isOpen());
  EXPECT_TRUE(window->oListView()->isVisible()) << "the member list stays beside the model";
  const QImage member = drawn();
  EXPECT_EQ(everyFile(dir.path()), before) << "nothing written while previewing";

  // Open in Gyrolume (in the File menu and the member list's context menu): the viewer gets
  // the decoded bytes, and when it has ended nothing is left behind.
  ASSERT_TRUE(window->openInViewerAction()->isEnabled());
  window->openInViewerAction()->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(picture); }, 60000));  // written whole, then renamed into place
  EXPECT_EQ(testsupport::readText(dir.path() / "args.txt"), "/proc/self/fd/3");
  std::set<fs::path> after = everyFile(dir.path());
  after.erase(picture);
  after.erase(dir.path() / "args.txt");
  EXPECT_EQ(after, before) << "no file of the member anywhere";

  // The same pixels as the member extracted and drawn by Gyrolume, in the
  // preview and in what the viewer drew from the bytes it was given.
  const fs::path out = dir.path() / "extracted";
  fs::create_directories(out);
  ASSERT_EQ(testsupport::runProgram(program("arcex"), {"-e", archive.string()}, out).exitCode, 1);
  EXPECT_EQ(member, snapshot(out / "knot.msh"));
  const QImage given = QImage(qpath(picture)).convertToFormat(QImage::Format_RGB32);
  const fs::path whole = dir.path() / "whole.png";
  ASSERT_EQ(testsupport::runProgram(program("Gyrolume"), {"--snapshot", whole.string(), (out / "knot.msh").string()}).exitCode, 0);
  EXPECT_EQ(given, QImage(qpath(whole)).convertToFormat(QImage::Format_RGB32));
}

TEST_F(ModelWindow, OpenInGyrolumeGivesALooseModelByItsPath) {
  recordingViewer(dir.path() / "viewer.png");
  openFolder("models");
  ASSERT_TRUE(click("cube.msh"));
  ASSERT_TRUE(shown());
  // From the preview's own context menu.
  auto* menuAction = [&]() -> QAction* {
    for (QAction* a : preview().findChildren<QAction*>())
      if (a->text() == "Open in &Gyrolume") return a;
    return nullptr;
  }();
  ASSERT_NE(menuAction, nullptr);
  menuAction->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(dir.path() / "viewer.png"); }, 60000));
  EXPECT_EQ(fs::path(testsupport::readText(dir.path() / "args.txt")), models / "cube.msh");
  // A viewer that cannot start says so.
  fs::remove(viewer);
  window->openInViewerAction()->trigger();
  EXPECT_TRUE(panel(1).startsWith("Cannot start Gyrolume: ")) << panel(1).toStdString();
}

TEST_F(ModelWindow, ANewSelectionStopsTheLoadBeforeIt) {
  // A large `.x` model, read in the helper process, whose start waits for
  // this thread's event loop: it still loads when the next file is clicked.
  constexpr int kVertices = 60000, kFaces = 59000;
  std::string x = "xof 0303txt 0032\nMesh {\n " + std::to_string(kVertices) + ";\n";
  for (int i = 0; i < kVertices; ++i)
    x += std::to_string(i % 250) + ";" + std::to_string(i / 250) + ";" + std::to_string(i % 7) + (i + 1 < kVertices ? ";,\n" : ";;\n");
  x += " " + std::to_string(kFaces) + ";\n";
  for (int i = 0; i < kFaces; ++i)
    x += "3;" + std::to_string(i) + "," + std::to_string(i + 1) + "," + std::to_string(i + 250) + (i + 1 < kFaces ? ";,\n" : ";;\n");
  x += "}\n";
  testsupport::writeText(models / "large.x", x);
  openFolder("models");
  ASSERT_TRUE(click("large.x"));
  QSignalSpy finished(&preview(), &ModelPreview::loadFinished);  // the load's end comes from the event queue
  EXPECT_TRUE(preview().loading());
  ASSERT_TRUE(click("cube.msh"));
  ASSERT_TRUE(shown()) << panel(1).toStdString();
  ASSERT_NE(preview().scene().visual(), nullptr);
  models::CMeshFile loader;
  viewer::Scene cube;
  ASSERT_TRUE(cube.InitScene((models / "cube.msh").string(), loader).shown);
  EXPECT_EQ(preview().scene().visual()->GetFaceCount(), cube.visual()->GetFaceCount()) << "the last one chosen is shown";
  ASSERT_EQ(finished.count(), 2);
  EXPECT_EQ(finished[0][0].toString(), "") << "the first load ended without a failure to tell";
  EXPECT_TRUE(panel(1).isEmpty() || !panel(1).startsWith("No 3-D preview")) << panel(1).toStdString();
}

TEST_F(ModelWindow, AModelThatCannotBeShownSaysWhy) {
  testsupport::writeText(models / "junk.x", "xof 0303txt 0032\nMesh { nothing }\n");
  mesh::Mesh point;  // every vertex in one place: nothing to scale to the view
  for (int i = 0; i < 3; ++i) {
    point.vertices.push_back({1, 1, 1, 0});
    point.normals.push_back({0, 0, -1});
  }
  point.polygons.push_back({{0, 1, 2}, 0});
  testsupport::writeFile(models / "point.msh", mesh::writeMesh(point));
  openFolder("models");
  ASSERT_TRUE(click("junk.x"));
  EXPECT_FALSE(shown());
  EXPECT_TRUE(panel(1).startsWith("No 3-D preview of junk.x: ")) << panel(1).toStdString();
  ASSERT_TRUE(click("cube.msh"));
  ASSERT_TRUE(shown());
  ASSERT_TRUE(click("point.msh"));
  EXPECT_FALSE(shown()) << "nothing of the model before stays on show";
  EXPECT_EQ(panel(1), "No 3-D preview of point.msh: the model has no size to show");
}

}  // namespace
}  // namespace zen::explorer
