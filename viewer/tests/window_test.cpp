// Gyrolume's window driven as a user drives it, with the dialogs answered by
// the test. The render area is an OpenGL widget, so this runs under Xvfb
// (tests/run-under-xvfb), like the snapshot tests.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRubberBand>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "mesh/mesh_writer.h"
#include "models/exchange/model_import.h"
#include "models/tests/animated_model.h"
#include "testsupport/fixtures.h"
#include "testsupport/port_fakes.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"
#include "viewer/animation_controls.h"
#include "viewer/frm_main.h"
#include "viewer/render_view.h"

namespace zen::viewer {
namespace {

using testsupport::fixture;
using testsupport::program;
using testsupport::TempDir;

QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// What a screen reader is told of the button `action` shows on `toolbar`.
QAccessibleInterface* spoken(QToolBar* toolbar, QAction* action) {
  return QAccessible::queryAccessibleInterface(toolbar->widgetForAction(action));
}

class ScriptedFolderDialog final : public FolderDialog {
 public:
  std::deque<std::optional<std::string>> answers;  // nothing: cancelled
  std::vector<std::string> titles;
  bool choose(const std::string& title, std::string& folder) override {
    titles.push_back(title);
    if (answers.empty() || !answers.front()) {
      if (!answers.empty()) answers.pop_front();
      return false;
    }
    folder = *answers.front();
    answers.pop_front();
    return true;
  }
};

// The scripted file dialog, with something to do while it is open (as a user
// who takes their time while a load runs).
class PausingFileDialog final : public core::FileDialog {
 public:
  explicit PausingFileDialog(testsupport::ScriptedFileDialog& scripted) : m_scripted(scripted) {}
  std::function<void()> whileOpen;
  bool showOpen() override { return show(false); }
  bool showSave() override { return show(true); }

 private:
  bool show(bool save) {
    if (whileOpen) std::exchange(whileOpen, nullptr)();
    m_scripted.settings = settings;
    const bool chosen = save ? m_scripted.showSave() : m_scripted.showOpen();
    settings = m_scripted.settings;
    return chosen;
  }
  testsupport::ScriptedFileDialog& m_scripted;
};

// A game mesh of `polygons` triangles over a grid of 128 x 128 vertices.
std::vector<std::uint8_t> largeMesh(int polygons) {
  mesh::Mesh m;
  for (int i = 0; i < 128 * 128; ++i) {
    m.vertices.push_back({static_cast<float>(i % 128), static_cast<float>(i / 128), static_cast<float>((i * 7) % 13), 0});
    m.normals.push_back({0, 0, -1});
  }
  for (int j = 0; j < polygons; ++j) {
    const int at = j % (127 * 127), corner = at / 127 * 128 + at % 127;
    m.polygons.push_back({{static_cast<std::int16_t>(corner), static_cast<std::int16_t>(corner + 1), static_cast<std::int16_t>(corner + 128)}, 0});
  }
  return mesh::writeMesh(m);
}

class RecordingAboutBox final : public AboutBox {
 public:
  std::vector<std::pair<std::string, std::string>> shown;
  void show(const std::string& title, const std::string& version) override { shown.emplace_back(title, version); }
};

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "bin");
    models = dir / "models";
    std::filesystem::create_directories(models);
    for (const char* f : {"game/cube.msh", "game/wuson.msh", "x/test.x", "x/test_cube_binary.x"})
      std::filesystem::copy_file(fixture(f), models / std::filesystem::path(f).filename());
    testsupport::writeText(models / "junk.x", "no model at all");
    testsupport::writeText(models / "notes.txt", "not listed");
    open({});
  }
  void open(const std::string& model) {
    window.reset();
    frmMain::Options options;
    options.programFolder = qpath(dir / "bin");
    options.model = model;
    options.fileDialog = &pausing;
    options.messages = &messages;
    options.folderDialog = &folders;
    options.aboutBox = &about;
    window = std::make_unique<frmMain>(options);
    window->resize(900, 650);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override { window.reset(); }

  QListWidgetItem* item(const QString& name) {
    const auto found = window->oFile()->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
  }
  // Lets events run until a running load has ended (true), for at most a minute.
  bool loadEnded() { return QTest::qWaitFor([&] { return !window->loading(); }, 60000); }
  // Clicks (and double-clicks) a file as a user does; false when not listed.
  // The load that follows is waited for.
  bool click(const QString& name, bool twice = false) {
    QListWidget* list = window->oFile();
    QListWidgetItem* it = item(name);
    if (!it) return false;
    list->scrollToItem(it);
    const QPoint at = list->visualItemRect(it).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(loadEnded()) << name.toStdString();
    return true;
  }
  void showModels() { ASSERT_TRUE(window->setFolder(qpath(models))); }
  void load(const QString& name) {
    showModels();
    ASSERT_TRUE(click(name, true)) << name.toStdString();
    ASSERT_TRUE(window->scene().loaded()) << panel2();
  }
  std::string info() { return window->lblInfo()->toPlainText().toStdString(); }
  // What the information pane says of a model shown: a game mesh's
  // description, other models' counts.
  static std::string described(const std::string& meshFixture) {
    std::string text = testsupport::readText(fixture(meshFixture + ".info.txt"));
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
    return text;
  }
  std::string counted() {
    const models::MeshBuilder* model = window->scene().visual();
    if (!model) return "nothing shown";
    return "Vertexes : " + std::to_string(model->GetVertexCount()) + "\nPolygons : " + std::to_string(model->GetFaceCount()) + "\n";
  }
  std::string panel2() { return window->statusPanel(2)->text().toStdString(); }
  QImage drawn() { return window->picImgMain()->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }
  // A mouse move over the render area with `buttons` held.
  void moveTo(QPoint at, Qt::MouseButtons buttons) {
    QWidget* view = window->picImgMain();
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
  }
  void drag(Qt::MouseButton button, QPoint from, std::vector<QPoint> path) {
    QWidget* view = window->picImgMain();
    QTest::mousePress(view, button, {}, from);
    for (QPoint p : path) moveTo(p, button);
    QTest::mouseRelease(view, button, {}, path.back());
  }
  std::vector<std::string> listed() {
    std::vector<std::string> names;
    for (int i = 0; i < window->oFile()->count(); ++i) names.push_back(window->oFile()->item(i)->text().toStdString());
    return names;
  }
  bool modelCommandsOn(bool on) {
    bool all = window->mnuSubFile().saveAs->isEnabled() == on;
    for (int i : {3, 5, 6, 7, 9, 10, 12, 13}) all &= window->toolbarButton(i)->isEnabled() == on;
    for (int m = 0; m < 3; ++m) all &= window->mnuSubRender().byMode()[m]->isEnabled() == on;
    return all;
  }

  TempDir dir;
  std::filesystem::path models;
  testsupport::ScriptedFileDialog dialog;
  PausingFileDialog pausing{dialog};
  testsupport::ScriptedMessageBoxes messages;
  ScriptedFolderDialog folders;
  RecordingAboutBox about;
  std::unique_ptr<frmMain> window;
};

TEST_F(Window, StartsOnTheProgramFolderWithTheModelCommandsOff) {
  EXPECT_EQ(window->windowTitle(), "Gyrolume");
  EXPECT_EQ(window->txtFileLocation()->text(), qpath(dir / "bin"));
  EXPECT_TRUE(modelCommandsOn(false));
  for (QAction* always : {window->mnuSubFile().open, window->mnuSubFile().exit, window->mnuAbout(), window->toolbarButton(2)})
    EXPECT_TRUE(always->isEnabled()) << always->text().toStdString();
  EXPECT_FALSE(window->scene().loaded());
  EXPECT_EQ(info(), "");
  // The menus and the toolbar, in order.
  QStringList menus;
  for (QAction* a : window->menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, QStringList({"&File", "&Render", "A&nimation", "&About"}));
  EXPECT_EQ(window->mnuSubFile().open->text(), "&Open");
  EXPECT_EQ(window->mnuSubFile().saveAs->text(), "&Save As");
  EXPECT_TRUE(window->mnuSubFile().separator->isSeparator());
  EXPECT_EQ(window->mnuSubFile().exit->text(), "E&xit");
  const char* tips[] = {"", "Open mesh file", "Save as ...", "", "Wireframe", "Flat", "Gouraud", "", "Zoom in", "Zoom out", "", "Rotate", "Translate"};
  for (int i = 1; i <= 13; ++i) {
    EXPECT_EQ(window->toolbarButton(i)->isSeparator(), *tips[i - 1] == 0) << i;
    EXPECT_EQ(window->toolbarButton(i)->toolTip().toStdString(), tips[i - 1]) << i;
  }
  // After them: a separator, Play and the time slider, off without an animation.
  const QList<QAction*> toolbar = window->oTb()->actions();
  ASSERT_EQ(toolbar.size(), 16);
  EXPECT_TRUE(toolbar[13]->isSeparator());
  AnimationControls* animation = window->animationControls();
  EXPECT_EQ(toolbar[14], animation->playPause());
  EXPECT_EQ(window->oTb()->widgetForAction(toolbar[15]), animation->slider());
  EXPECT_EQ(animation->playPause()->text(), "&Play");
  EXPECT_EQ(animation->slider()->accessibleName(), "Animation time");
  EXPECT_FALSE(animation->playPause()->isEnabled());
  EXPECT_FALSE(animation->slider()->isEnabled());
  EXPECT_TRUE(window->toolbarButton(12)->isChecked());
  EXPECT_FALSE(window->toolbarButton(13)->isChecked());
  // A screen reader has a name for every item of the toolbar but its
  // separators, the button Qt adds for buttons that do not fit included.
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(window->oTb());
  ASSERT_NE(bar, nullptr);
  QList<QObject*> separators;  // plain widgets to a screen reader, with nothing to say
  for (QAction* a : toolbar)
    if (a->isSeparator()) separators << window->oTb()->widgetForAction(a);
  ASSERT_GT(bar->childCount(), 16);
  for (int i = 0; i < bar->childCount(); ++i) {
    QAccessibleInterface* item = bar->child(i);
    if (!separators.contains(item->object())) {
      EXPECT_FALSE(item->text(QAccessible::Name).isEmpty()) << i;
    }
  }
}

TEST_F(Window, ListsModelFilesAndShowsTheOneChosen) {
  testsupport::writeText(models / ".hidden.x", "a hidden file is not listed");
  // A name that is no UTF-8 (Latin-1, from the game's era) is listed by its
  // bytes, its odd byte shown as "\xNN", and a model file in any case.
  std::filesystem::copy_file(fixture("game/cube.msh"), models / "caf\xE9.MSH");
  showModels();
  EXPECT_EQ(listed(), (std::vector<std::string>{"caf\\xE9.MSH", "cube.msh", "junk.x", "test.x", "test_cube_binary.x", "wuson.msh"}));
  // A click loads the file: the information pane describes the model drawn.
  const std::string cube = described("game/cube.msh");
  ASSERT_TRUE(click("cube.msh"));
  ASSERT_TRUE(window->scene().loaded());
  EXPECT_EQ(window->scene().visual()->GetVertexCount(), 8u);
  EXPECT_EQ(info(), cube);
  EXPECT_TRUE(modelCommandsOn(true));
  // A click on another model replaces both: the .x model drawn, its counts beside it.
  ASSERT_TRUE(click("test.x"));
  EXPECT_NE(window->scene().visual()->GetVertexCount(), 8u);
  EXPECT_EQ(info(), counted());
  // Its texture is not beside it: the status bar says so once it is drawn.
  EXPECT_TRUE(QTest::qWaitFor([&] { return panel2().find("test.png cannot be read") != std::string::npos; }, 5000)) << panel2();
  // A double click, or Enter, loads the chosen file again.
  ASSERT_TRUE(click("cube.msh", true));
  EXPECT_EQ(window->scene().visual()->GetVertexCount(), 8u);
  window->toolbarButton(9)->trigger();  // zoomed in
  QTest::keyClick(window->oFile(), Qt::Key_Return);
  ASSERT_TRUE(loadEnded());
  EXPECT_NEAR(window->scene().camera().position().z, Scene::kStartCamera.z, 1e-6);
  EXPECT_EQ(info(), cube);
  // The arrow keys choose as a click does.
  ASSERT_TRUE(click("test_cube_binary.x"));
  EXPECT_EQ(info(), counted());
  QTest::keyClick(window->oFile(), Qt::Key_Down);
  EXPECT_EQ(window->oFile()->currentItem()->text(), "wuson.msh");
  ASSERT_TRUE(loadEnded());
  EXPECT_EQ(window->scene().visual()->GetFaceCount(), 3732u);
  EXPECT_EQ(info().substr(0, 37), "Vertexes : 11184\nPolygons : 3732\n\nTex");
  // The Latin-1 name opens by its bytes.
  ASSERT_TRUE(click("caf\\xE9.MSH"));
  EXPECT_EQ(panel2(), "");
  EXPECT_EQ(window->scene().visual()->GetVertexCount(), 8u);
  EXPECT_EQ(info(), cube);
}

TEST_F(Window, TheRenderMenuDrawsAtOnceAndChecksTheMode) {
  load("cube.msh");
  for (int m = 0; m < 3; ++m) {
    QTest::qWait(100);  // what was asked before has been drawn
    QSignalSpy drawnAgain(window->picImgMain(), &QOpenGLWidget::frameSwapped);
    window->mnuSubRender().byMode()[m]->trigger();
    EXPECT_TRUE(drawnAgain.wait(5000)) << m;  // no drag needed
    for (int other = 0; other < 3; ++other) {
      EXPECT_TRUE(window->mnuSubRender().byMode()[other]->isCheckable());
      EXPECT_EQ(window->mnuSubRender().byMode()[other]->isChecked(), other == m) << m << " " << other;
      // The toolbar's button of the mode is pressed, and a screen reader hears so.
      const QAccessible::State button = spoken(window->oTb(), window->toolbarButton(5 + other))->state();
      EXPECT_TRUE(button.checkable) << other;
      EXPECT_EQ(bool(button.checked), other == m) << m << " " << other;
    }
  }
  // The toolbar's buttons and a layout change (back to Gouraud) show in the menu too.
  window->toolbarButton(5)->trigger();
  EXPECT_TRUE(window->mnuSubRender().wireframe->isChecked());
  window->resize(window->width() + 40, window->height());
  QApplication::processEvents();
  EXPECT_TRUE(window->mnuSubRender().gouraud->isChecked());
  EXPECT_FALSE(window->mnuSubRender().wireframe->isChecked());
}

TEST_F(Window, LoadFailuresShowInTheStatusBarAndTheWindowGoesOn) {
  load("cube.msh");
  ASSERT_TRUE(click("junk.x", true));
  EXPECT_NE(panel2().find("Cannot load junk.x"), std::string::npos) << panel2();
  EXPECT_EQ(window->scene().visual()->GetVertexCount(), 8u);  // the cube stays, and its description
  EXPECT_EQ(info(), described("game/cube.msh"));
  EXPECT_TRUE(modelCommandsOn(true));
  // A model without size (all its vertices one point) is said so, and changes nothing either.
  mesh::Mesh point;
  for (int i = 0; i < 3; ++i) {
    point.vertices.push_back({1, 1, 1, 0});
    point.normals.push_back({0, 0, -1});
  }
  point.polygons.push_back({{0, 1, 2}, 0});
  testsupport::writeFile(models / "point.msh", mesh::writeMesh(point));
  showModels();
  ASSERT_TRUE(click("point.msh"));
  EXPECT_NE(panel2().find("point.msh has no size to show"), std::string::npos) << panel2();
  EXPECT_EQ(window->scene().visual()->GetVertexCount(), 8u);
  EXPECT_EQ(info(), described("game/cube.msh"));
  // A model deleted between listing and opening.
  std::filesystem::remove(models / "test.x");
  ASSERT_TRUE(click("test.x", true));
  EXPECT_NE(panel2().find("Cannot load test.x"), std::string::npos) << panel2();
  // The next good load clears the message.
  ASSERT_TRUE(click("test_cube_binary.x", true));
  EXPECT_EQ(panel2(), "");
  EXPECT_EQ(window->oPB()->value(), 0);
}

TEST_F(Window, TheRenderAreaDrawsWhatTheSnapshotDraws) {
  const QSize size = window->picImgMain()->size();
  const std::string sizeArg = std::to_string(size.width()) + "x" + std::to_string(size.height());
  const auto snapshot = [&](const std::string& model, const std::string& mode) {
    const auto out = dir / (mode + ".png");
    const auto r = testsupport::runProgram(program("Gyrolume"), {"--snapshot", out.string(), "--size", sizeArg, "--mode", mode, (models / model).string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return QImage(qpath(out)).convertToFormat(QImage::Format_RGB32);
  };
  load("cube.msh");
  const char* modes[] = {"wireframe", "flat", "gouraud"};
  std::vector<QImage> pictures;
  for (int m = 0; m < 3; ++m) {
    window->mnuSubRender().byMode()[m]->trigger();
    const QImage picture = drawn();
    EXPECT_EQ(picture, snapshot("cube.msh", modes[m])) << modes[m];
    pictures.push_back(picture);
  }
  EXPECT_NE(pictures[0], pictures[2]);
  // The toolbar's buttons set the same modes.
  window->toolbarButton(5)->trigger();
  EXPECT_EQ(drawn(), pictures[0]);
  // A layout change brings Gouraud back.
  window->resize(window->width() + 40, window->height());
  QApplication::processEvents();
  EXPECT_EQ(window->scene().quality(), RenderQuality::Gouraud);
  // An .x model.
  window->resize(900, 650);
  QApplication::processEvents();
  ASSERT_TRUE(click("test_cube_binary.x", true));
  window->mnuSubRender().flat->trigger();
  EXPECT_EQ(drawn(), snapshot("test_cube_binary.x", "flat"));
}

TEST_F(Window, MouseDragsTurnTheModelAndMoveTheCamera) {
  load("cube.msh");
  const QImage before = drawn();
  // Rotate: one move 30 pixels right turns the model about the vertical
  // axis by 30 / sqrt(30² + 50²) radians, its near side to the right.
  drag(Qt::LeftButton, {100, 100}, {{130, 100}});
  const float angle = 30.0f / std::sqrt(30.0f * 30 + 2500);
  const models::Vector3 nearSide = window->scene().meshFrame().Transform({0, 0, -1});
  EXPECT_NEAR(nearSide.x, std::sin(angle), 1e-4);
  EXPECT_NEAR(nearSide.y, 0, 1e-4);
  EXPECT_NEAR(nearSide.z, -std::cos(angle), 1e-4);
  EXPECT_NE(drawn(), before);
  // Translate: pressing it releases Rotate; each move steps the camera 0.05.
  window->toolbarButton(13)->trigger();
  EXPECT_TRUE(window->toolbarButton(13)->isChecked());
  EXPECT_FALSE(window->toolbarButton(12)->isChecked());
  const models::Matrix4 turned = window->scene().meshFrame().transform();
  drag(Qt::LeftButton, {100, 100}, {{110, 100}, {120, 90}});
  EXPECT_EQ(window->scene().meshFrame().transform().m, turned.m);
  models::Vector3 camera = window->scene().camera().position();
  EXPECT_NEAR(camera.x, -0.1, 1e-6);
  EXPECT_NEAR(camera.y, -0.05, 1e-6);
  EXPECT_NEAR(camera.z, -4, 1e-6);
  // Any other button: the camera comes 0.2 closer for each move down.
  drag(Qt::RightButton, {100, 100}, {{100, 110}, {100, 120}, {100, 115}});
  EXPECT_NEAR(window->scene().camera().position().z, -4 + 0.2, 1e-5);
  // Zoom in re-centres; the stored offsets stay for the next translation.
  window->toolbarButton(9)->trigger();
  camera = window->scene().camera().position();
  EXPECT_NEAR(camera.x, 0, 1e-6);
  EXPECT_NEAR(camera.z, -3.6, 1e-5);
  EXPECT_NEAR(window->scene().cameraPosition().x, -0.1, 1e-6);
  // Rotate again releases Translate.
  window->toolbarButton(12)->trigger();
  EXPECT_TRUE(window->toolbarButton(12)->isChecked());
  EXPECT_FALSE(window->toolbarButton(13)->isChecked());
  // A move without a button held does nothing.
  const models::Matrix4 still = window->scene().meshFrame().transform();
  moveTo({150, 150}, Qt::NoButton);
  EXPECT_EQ(window->scene().meshFrame().transform().m, still.m);
}

TEST_F(Window, SavesTheThreeFormsAndLoadsEachBack) {
  load("wuson.msh");
  const std::size_t vertices = window->scene().visual()->GetVertexCount(), faces = window->scene().visual()->GetFaceCount();
  const char* heads[] = {"xof 0302txt ", "xof 0302bin ", "xof 0302bzip"};
  for (int form = 1; form <= 3; ++form) {
    const auto path = dir / ("saved" + std::to_string(form) + ".x");
    dialog.choose(path.string(), form);
    window->toolbarButton(3)->trigger();
    const core::FileDialogSettings& shown = dialog.shown.back();
    EXPECT_EQ(shown.title, "Save As ...");
    EXPECT_EQ(shown.filter, "X Text (*.x)|*.x|X Binary (*.x)|*.x|X Compressed (*.x)|*.x|glTF Binary (*.glb)|*.glb|Wavefront OBJ (*.obj)|*.obj");
    EXPECT_EQ(shown.filterIndex, 1);
    EXPECT_EQ(shown.folder, (dir / "bin").string());
    EXPECT_EQ(shown.defaultExtension, "");
    ASSERT_TRUE(std::filesystem::exists(path)) << form;
    EXPECT_EQ(testsupport::readText(path).substr(0, 12), heads[form - 1]);
    // Opened back through the Open dialog.
    dialog.choose(path.string());
    window->mnuSubFile().open->trigger();
    ASSERT_TRUE(loadEnded());
    EXPECT_EQ(dialog.shown.back().title, "Choose A Mesh File");
    EXPECT_EQ(dialog.shown.back().filter,
              "X Files (*.x)|*.x|Mesh Files (*.msh)|*.msh|Animated Mesh Files (*.amh)|*.amh|OBJ Files (*.obj)|*.obj|"
              "glTF Files (*.gltf;*.glb)|*.gltf;*.glb|PLY Files (*.ply)|*.ply|STL Files (*.stl)|*.stl|3DS Files (*.3ds)|*.3ds");
    EXPECT_EQ(dialog.shown.back().filterIndex, 1);
    EXPECT_EQ(panel2(), "");
    EXPECT_EQ(window->scene().visual()->GetFaceCount(), faces) << form;
    EXPECT_EQ(window->scene().visual()->GetVertexCount(), vertices) << form;
  }
  // glTF and OBJ: the same triangles (wuson has no other faces) opened again.
  // A name that ends in a format's extension gets that format, whatever filter
  // was left chosen.
  const struct {
    int form;
    const char* name;
    const char* holds;  // what only a file of the format the name asks for holds
  } standard[] = {{4, "saved.glb", "glTF"},
                  {5, "saved.obj", "mtllib saved.mtl"},
                  {1, "knot_out.glb", "glTF"},
                  {3, "knot_out.obj", "mtllib knot_out.mtl"},
                  {4, "knot_out.x", "xof 0302txt "}};
  for (const auto& [form, name, holds] : standard) {
    dialog.choose((dir / name).string(), form);
    window->mnuSubFile().saveAs->trigger();
    ASSERT_TRUE(std::filesystem::exists(dir / name)) << name;
    EXPECT_NE(testsupport::readText(dir / name).find(holds), std::string::npos) << name;
    dialog.choose((dir / name).string());
    window->mnuSubFile().open->trigger();
    ASSERT_TRUE(loadEnded());
    EXPECT_EQ(panel2(), "") << name;
    EXPECT_EQ(window->scene().visual()->GetFaceCount(), faces) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "saved.mtl"));
  EXPECT_TRUE(std::filesystem::exists(dir / "knot_out.mtl"));
  EXPECT_TRUE(messages.questions.empty());
  EXPECT_TRUE(messages.messages.empty());
  // A name of a format the viewer reads but does not write: refused, nothing written.
  dialog.choose((dir / "knot.stl").string(), 1);
  window->mnuSubFile().saveAs->trigger();
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_NE(messages.messages[0].text.find(".stl files are read but not written here"), std::string::npos) << messages.messages[0].text;
  EXPECT_FALSE(std::filesystem::exists(dir / "knot.stl"));
}

TEST_F(Window, SavingOverAFileAsksFirstAndNeverLosesIt) {
  load("cube.msh");
  const auto old = dir / "old.x";
  testsupport::writeText(old, "the old file");
  // No: nothing is written. Cancel: not even a question.
  dialog.choose(old.string(), 2);
  messages.answers.push_back(false);
  window->mnuSubFile().saveAs->trigger();
  ASSERT_EQ(messages.questions.size(), 1u);
  EXPECT_EQ(messages.questions[0], core::overwriteQuestion(old.string()));
  EXPECT_EQ(testsupport::readText(old), "the old file");
  dialog.cancel();
  window->mnuSubFile().saveAs->trigger();
  EXPECT_EQ(messages.questions.size(), 1u);
  // Yes: replaced.
  dialog.choose(old.string(), 1);
  messages.answers.push_back(true);
  window->mnuSubFile().saveAs->trigger();
  EXPECT_EQ(testsupport::readText(old).substr(0, 12), "xof 0302txt ");
  // A place that cannot be written: a message, and what was there stays.
  const auto folder = dir / "taken.x";
  std::filesystem::create_directories(folder);
  testsupport::writeText(folder / "inside", "kept");
  dialog.choose(folder.string(), 1);
  messages.answers.push_back(true);
  window->mnuSubFile().saveAs->trigger();
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_NE(messages.messages[0].text.find("Cannot save " + folder.string()), std::string::npos);
  EXPECT_EQ(testsupport::readText(folder / "inside"), "kept");
  dialog.choose((dir / "no such folder" / "m.x").string(), 1);
  window->mnuSubFile().saveAs->trigger();
  EXPECT_EQ(messages.messages.size(), 2u);
  EXPECT_TRUE(window->mnuSubFile().saveAs->isEnabled());
  // An OBJ's material library is asked about too: No keeps it, and the OBJ
  // is not written without it.
  testsupport::writeText(dir / "shape.mtl", "my materials");
  dialog.choose((dir / "shape.obj").string(), 5);
  messages.answers.push_back(false);
  window->mnuSubFile().saveAs->trigger();
  ASSERT_EQ(messages.questions.size(), 4u);
  EXPECT_EQ(messages.questions[3], core::overwriteQuestion((dir / "shape.mtl").string()));
  EXPECT_EQ(testsupport::readText(dir / "shape.mtl"), "my materials");
  EXPECT_FALSE(std::filesystem::exists(dir / "shape.obj"));
}

TEST_F(Window, TheFolderButtonSwitchesFoldersOrKeepsThem) {
  showModels();
  const QString location = window->txtFileLocation()->text();
  const auto before = listed();
  // Cancelled: nothing changes.
  folders.answers.push_back(std::nullopt);
  QTest::mouseClick(window->chkDropDown(), Qt::LeftButton);
  EXPECT_EQ(folders.titles, std::vector<std::string>{"Select a folder : "});
  EXPECT_EQ(window->txtFileLocation()->text(), location);
  EXPECT_EQ(listed(), before);
  EXPECT_FALSE(window->chkDropDown()->isChecked());
  // A folder that cannot be read: a message, nothing else changes.
  folders.answers.push_back((dir / "gone").string());
  QTest::mouseClick(window->chkDropDown(), Qt::LeftButton);
  EXPECT_NE(panel2().find("Cannot read the folder"), std::string::npos);
  EXPECT_EQ(listed(), before);
  // Chosen: the list and the box follow.
  folders.answers.push_back((dir / "bin").string());
  QTest::mouseClick(window->chkDropDown(), Qt::LeftButton);
  EXPECT_EQ(window->txtFileLocation()->text(), qpath(dir / "bin"));
  EXPECT_TRUE(listed().empty());
  EXPECT_FALSE(window->chkDropDown()->isChecked());
  // A folder whose name is no UTF-8, by its bytes.
  std::filesystem::create_directories(dir / "mod\xE8les");
  std::filesystem::copy_file(fixture("x/test.x"), dir / "mod\xE8les" / "test.x");
  folders.answers.push_back((dir / "mod\xE8les").string());
  QTest::mouseClick(window->chkDropDown(), Qt::LeftButton);
  EXPECT_EQ(window->txtFileLocation()->text(), qpath(dir.path()) + "/mod\\xE8les");
  EXPECT_EQ(listed(), std::vector<std::string>{"test.x"});
  EXPECT_EQ(window->folder(), (dir / "mod\xE8les").string());
}

TEST_F(Window, TheDividerKeepsItsLimits) {
  QWidget* divider = window->imgDivider();
  const auto dropAt = [&](QWidget* target, QPoint at) {
    const QPoint local = divider->mapFromGlobal(target->mapToGlobal(at));
    QTest::mousePress(divider, Qt::LeftButton, {}, {2, 10});
    QTest::mouseRelease(divider, Qt::LeftButton, {}, local);
  };
  // Near the folder pane's left edge: the smallest width.
  dropAt(window->picImgFolder(), {0, 300});
  EXPECT_EQ(window->divider(), kDividerWidth);
  // In the render area: the pane grows by the drop's distance.
  dropAt(window->picImgMain(), {100, 100});
  EXPECT_EQ(window->divider(), kDividerWidth + toTwips(100) + kDividerWidth);
  // Far right: stops 52 twips short of the window's edge.
  const int w = toTwips(window->centralWidget()->width());
  dropAt(window->picImgMain(), {window->picImgMain()->width() - 1, 100});
  EXPECT_EQ(window->divider(), w - kDividerWidth);
  // On the file list, in the list's own coordinates; the layout follows the
  // divider and the window's size.
  dropAt(window->oFile(), {150, 10});
  EXPECT_EQ(window->divider(), toTwips(150));
  window->resize(700, 500);
  QApplication::processEvents();
  const QRect view = window->picImgMain()->geometry();
  EXPECT_EQ(view.left(), toPixels(toTwips(150) + kDividerWidth));
  EXPECT_NEAR(view.right() + 1, window->centralWidget()->width(), 1);
  EXPECT_EQ(window->scene().width(), view.width());
  // A window too small for the layout keeps going.
  window->resize(60, 60);
  QApplication::processEvents();
  window->resize(700, 500);
  QApplication::processEvents();
  EXPECT_EQ(window->picImgMain()->geometry(), view);
}

TEST_F(Window, AboutShowsTheVersionAndExitCloses) {
  window->mnuAbout()->trigger();
  ASSERT_EQ(about.shown.size(), 1u);
  EXPECT_EQ(about.shown[0].first, "Gyrolume");
  EXPECT_EQ(about.shown[0].second, "Version: 1.00.0000");
  window->mnuSubFile().exit->trigger();
  EXPECT_FALSE(window->isVisible());
}

TEST_F(Window, AModelGivenAtStartOpensWithItsFolder) {
  open((models / "wuson.msh").string());
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->scene().loaded() && !window->loading(); }, 60000));
  EXPECT_EQ(window->txtFileLocation()->text(), qpath(models));
  ASSERT_NE(window->oFile()->currentItem(), nullptr);
  EXPECT_EQ(window->oFile()->currentItem()->text(), "wuson.msh");
  EXPECT_EQ(info().substr(0, 17), "Vertexes : 11184\n");
  // The progress bar ran to the polygon count and is back at 0.
  EXPECT_EQ(window->oPB()->maximum(), 3732);
  EXPECT_EQ(window->oPB()->value(), 0);
  // A name that is no UTF-8, as the explorer's Open in Gyrolume gives it:
  // listed, chosen and loaded by its bytes.
  std::filesystem::copy_file(fixture("game/cube.msh"), models / "d\xE9j\xE0.msh");
  open((models / "d\xE9j\xE0.msh").string());
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->scene().loaded() && !window->loading(); }, 60000)) << panel2();
  ASSERT_NE(window->oFile()->currentItem(), nullptr);
  EXPECT_EQ(window->oFile()->currentItem()->text(), "d\\xE9j\\xE0.msh");
  EXPECT_EQ(window->scene().visual()->GetVertexCount(), 8u);
}

TEST_F(Window, EventsAreHandledWhileALargeModelLoads) {
  testsupport::writeFile(models / "large.msh", largeMesh(400000));
  load("cube.msh");
  // The window's event loop goes on while a model loads: a timer fires before
  // the model is built. The loop runs as the application's own does, waiting
  // for events (a polling wait would sleep between its looks). How often it
  // fires depends on the machine: one turn of the loop may take as long as
  // the whole load when it redraws the window in software on a busy machine.
  {
    int ticks = 0;  // timer events handled while the model loads
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] { ticks += window->loading() ? 1 : 0; });
    QEventLoop untilLoaded;
    QObject::connect(window.get(), &frmMain::loadFinished, &untilLoaded, &QEventLoop::quit);
    QTimer::singleShot(60000, &untilLoaded, &QEventLoop::quit);
    timer.start();
    window->InitScene(qpath(models / "large.msh"));
    untilLoaded.exec();
    ASSERT_FALSE(window->loading());
    EXPECT_GE(ticks, 1);
  }
  load("cube.msh");
  QSignalSpy steps(window->oPB(), &QProgressBar::valueChanged);
  window->InitScene(qpath(models / "large.msh"));
  // The window is back at once, with the busy pointer, while the model loads.
  // Until the window's event loop runs again the load cannot end, so what
  // follows happens during the load, however fast the machine.
  EXPECT_TRUE(window->loading());
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // A second load is refused; the model shown still turns, and a render mode
  // chosen now holds for the model to come.
  window->InitScene(qpath(models / "test.x"));
  const models::Matrix4 still = window->scene().meshFrame().transform();
  drag(Qt::LeftButton, {100, 100}, {{130, 100}});
  EXPECT_NE(window->scene().meshFrame().transform().m, still.m);
  window->mnuSubRender().wireframe->trigger();
  ASSERT_TRUE(loadEnded());
  EXPECT_EQ(window->scene().visual()->GetFaceCount(), 400000u);
  EXPECT_EQ(window->scene().meshFrame().transform().m, models::Matrix4{}.m);  // the new model comes unturned
  EXPECT_EQ(window->scene().quality(), RenderQuality::Wireframe);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(panel2(), "");
  // The progress bar was moved from the loading thread by its visible steps
  // only, not once per polygon, and is back at 0.
  EXPECT_GE(steps.size(), 2);
  EXPECT_LE(steps.size(), window->oPB()->width() + 3);
  EXPECT_EQ(window->oPB()->maximum(), 32767);
  EXPECT_EQ(window->oPB()->value(), 0);
  // Files chosen in the list while a model loads: the last one chosen is
  // loaded once that load ends, and shown with its text.
  window->InitScene(qpath(models / "large.msh"));
  ASSERT_TRUE(window->loading());
  QTest::keyClick(window->oFile(), Qt::Key_Down);
  ASSERT_TRUE(click("test_cube_binary.x"));
  EXPECT_EQ(window->oFile()->currentItem()->text(), "test_cube_binary.x");
  EXPECT_NE(window->scene().visual()->GetFaceCount(), 400000u);
  EXPECT_EQ(info(), counted());
}

TEST_F(Window, ClosingTheWindowDuringALoadStopsItOrWaitsForIt) {
  // A large .x model, read in the helper process, and a large game mesh.
  models::MeshBuilder grid;
  constexpr int kSide = 200;
  for (int i = 0; i < kSide * kSide; ++i) {
    grid.AddVertex(static_cast<float>(i % kSide), static_cast<float>(i / kSide), 0);
    grid.AddNormal(0, 0, -1);
  }
  for (int y = 0; y + 1 < kSide; ++y)
    for (int x = 0; x + 1 < kSide; ++x) {
      const auto at = static_cast<std::uint32_t>(y * kSide + x);
      models::MeshBuilder::Face face = grid.CreateFace();
      for (std::uint32_t corner : {at, at + 1, at + kSide + 1, at + kSide}) face.AddVertexAndNormalIndexed(corner, corner);
    }
  std::string error;
  ASSERT_TRUE(grid.Save(models / "large.x", models::XFormat::Text, models::save_what::kAll, &error)) << error;
  testsupport::writeFile(models / "large.msh", largeMesh(300000));
  // Exit during the .x load: the helper is stopped and the load ends so.
  window->InitScene(qpath(models / "large.x"));
  window->mnuSubFile().exit->trigger();
  EXPECT_FALSE(window->isVisible());
  ASSERT_TRUE(loadEnded());
  EXPECT_NE(panel2().find("the load was stopped"), std::string::npos) << panel2();
  EXPECT_FALSE(window->scene().loaded());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The window destroyed during a load of either kind: nothing is left
  // behind, and what the load had sent goes with the window.
  for (const char* name : {"large.x", "large.msh"}) {
    open({});
    window->InitScene(qpath(models / name));
    ASSERT_TRUE(window->loading());
    window.reset();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << name;
    QApplication::processEvents();
  }
}

TEST_F(Window, SavingWhileALoadRunsSavesTheModelShownWhenTheDialogCloses) {
  load("cube.msh");
  const auto path = dir / "during.x";
  dialog.choose(path.string(), 1);
  // The user keeps the dialog open until the load begun before has ended.
  pausing.whileOpen = [&] {
    EXPECT_TRUE(window->loading());
    EXPECT_TRUE(loadEnded());
  };
  showModels();
  window->InitScene(qpath(models / "wuson.msh"));
  window->mnuSubFile().saveAs->trigger();
  EXPECT_FALSE(window->loading());
  ASSERT_TRUE(std::filesystem::exists(path));
  models::MeshBuilder saved;
  std::string error;
  ASSERT_TRUE(models::importModelHere(path, saved, &error)) << error;
  EXPECT_EQ(saved.GetFaceCount(), 3732u);  // wuson, not the cube
  EXPECT_EQ(saved.GetFaceCount(), window->scene().visual()->GetFaceCount());
}

TEST_F(Window, TheDividerShowsAnOutlineWhileDragged) {
  QWidget* divider = window->imgDivider();
  QRubberBand* outline = window->dividerOutline();
  const QRect start = divider->geometry();
  const int clientWidth = window->centralWidget()->width();
  EXPECT_FALSE(outline->isVisible());
  const auto moveTo = [&](int x) {
    const QPoint at(x, 10);
    QMouseEvent move(QEvent::MouseMove, at, divider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(divider, &move);
  };
  QTest::mousePress(divider, Qt::LeftButton, {}, {2, 10});
  EXPECT_TRUE(outline->isVisible());
  EXPECT_EQ(outline->geometry(), start);
  // The outline follows the mouse; the divider waits for the drop.
  moveTo(2 + 120);
  EXPECT_EQ(outline->geometry(), start.translated(120, 0));
  EXPECT_EQ(window->divider(), kStartDivider);
  // It stays inside the window at both ends.
  moveTo(5000);
  EXPECT_EQ(outline->geometry().right(), clientWidth - 1);
  moveTo(-5000);
  EXPECT_EQ(outline->geometry().left(), 0);
  EXPECT_EQ(outline->geometry().size(), start.size());
  // Dropped on the render area: gone, and the divider moves there.
  moveTo(2 + 100);
  QTest::mouseRelease(divider, Qt::LeftButton, {}, {2 + 100, 10});
  EXPECT_FALSE(outline->isVisible());
  EXPECT_GT(window->divider(), kStartDivider);
  EXPECT_EQ(window->imgDivider()->geometry().left(), toPixels(window->divider()));
}

// Window pixels of a picture that are not background.
int litPixels(const QImage& picture) {
  int lit = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) lit += qGray(picture.pixel(x, y)) > 30;
  return lit;
}

TEST_F(Window, AnAnimatedModelPlaysPausesAndShowsTheSlidersTime) {
  // The skinned quad of animated_model.h: 20 ticks long, 10 ticks a second;
  // at tick 10 it is a triangle of a quarter of its area.
  const auto quad = models::xtest::xFile(models::xtest::skinnedQuad(), models::XForm::Text);
  testsupport::writeText(models / "quad.x", std::string(quad.begin(), quad.end()));
  load("cube.msh");
  AnimationControls* animation = window->animationControls();
  QAction* play = animation->playPause();
  QSlider* slider = animation->slider();
  EXPECT_FALSE(play->isEnabled());  // a model without animation
  EXPECT_FALSE(slider->isEnabled());

  ASSERT_TRUE(click("quad.x", true));
  ASSERT_TRUE(play->isEnabled());
  ASSERT_TRUE(slider->isEnabled());
  EXPECT_EQ(slider->maximum(), 20);
  EXPECT_EQ(slider->value(), 0);
  const QImage bind = drawn();  // the first picture is the bind pose
  const int bindArea = litPixels(bind);
  ASSERT_GT(bindArea, 100);

  // Play runs the time on, slider and picture.
  play->trigger();
  EXPECT_TRUE(animation->playing());
  EXPECT_EQ(play->text(), "&Pause");
  EXPECT_TRUE(QTest::qWaitFor([&] { return slider->value() >= 3 && slider->value() <= 17 && drawn() != bind; }, 10000))
      << slider->value();
  // Pause stops both.
  play->trigger();
  EXPECT_FALSE(animation->playing());
  EXPECT_EQ(play->text(), "&Play");
  const int paused = slider->value();
  const QImage still = drawn();
  QTest::qWait(400);  // four ticks, were it playing
  EXPECT_EQ(slider->value(), paused);
  EXPECT_EQ(drawn(), still);

  // Moving the slider shows that time: tick 10 is the triangle.
  slider->setValue(10);
  EXPECT_DOUBLE_EQ(window->scene().pose()->time(), 10);
  const int turned = litPixels(drawn());
  EXPECT_GT(turned, bindArea / 5);
  EXPECT_LT(turned, bindArea / 3);
  // Save As writes the bind pose, whatever time is shown (the animation is not saved).
  const auto saved = dir / "posed.x";
  dialog.choose(saved.string(), 1);
  window->mnuSubFile().saveAs->trigger();
  models::MeshBuilder back;
  std::string error;
  ASSERT_TRUE(models::importModelHere(saved, back, &error)) << error;
  EXPECT_EQ(back.vertices(), window->scene().visual()->vertices());
  EXPECT_FALSE(back.animation());
  // From the keyboard too: Home is tick 0, the bind pose again.
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_Home);
  EXPECT_EQ(slider->value(), 0);
  EXPECT_EQ(drawn(), bind);
  // Dragging the handle to the middle of the groove shows the time under it.
  QStyleOptionSlider handleOption;
  handleOption.initFrom(slider);
  handleOption.orientation = Qt::Horizontal;
  handleOption.minimum = slider->minimum();
  handleOption.maximum = slider->maximum();
  handleOption.sliderPosition = handleOption.sliderValue = slider->value();
  const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &handleOption, QStyle::SC_SliderHandle, slider);
  QTest::mousePress(slider, Qt::LeftButton, {}, handle.center());
  const QPoint to = handle.center() + QPoint((slider->width() - handle.width()) / 2, 0);
  QMouseEvent move(QEvent::MouseMove, to, slider->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(slider, &move);
  EXPECT_TRUE(slider->isSliderDown());
  EXPECT_GE(slider->value(), 8);
  EXPECT_LE(slider->value(), 12);
  EXPECT_DOUBLE_EQ(window->scene().pose()->time(), slider->value());
  EXPECT_LT(litPixels(drawn()), bindArea * 2 / 3);
  QTest::mouseRelease(slider, Qt::LeftButton, {}, to);

  // The Animation menu holds Play; a model without animation turns the controls off again.
  QMenu* menu = window->menuBar()->findChild<QMenu*>("mnuAnimation");
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->actions().contains(play));
  play->trigger();
  ASSERT_TRUE(click("test_cube_binary.x", true));
  EXPECT_FALSE(animation->playing());
  EXPECT_FALSE(play->isEnabled());
  EXPECT_FALSE(slider->isEnabled());
}

}  // namespace
}  // namespace zen::viewer

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
