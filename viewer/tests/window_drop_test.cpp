// Models and folders dropped on Gyrolume's window, as a file manager drops
// them. The render area is an OpenGL widget, so this runs under Xvfb.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "desktop/file_drops.h"
#include "testsupport/fixtures.h"
#include "testsupport/port_fakes.h"
#include "testsupport/temp_dir.h"
#include "viewer/frm_main.h"
#include "viewer/open_models.h"
#include "viewer/render_view.h"

namespace zen::viewer {
namespace {

// fromStdString reads the path's bytes as UTF-8.
QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

class Drops : public ::testing::Test {
 protected:
  // Each test gets a program folder, bin, and a models folder holding cube.msh, test.x and an
  // empty subfolder, more.
  void SetUp() override {
    models = dir.path() / "models";
    std::filesystem::create_directories(dir.path() / "bin");
    std::filesystem::create_directories(models / "more");
    for (const char* f : {"game/cube.msh", "x/test.x"})
      std::filesystem::copy_file(testsupport::fixture(f), models / std::filesystem::path(f).filename());
    frmMain::Options options;
    options.programFolder = qpath(dir.path() / "bin");
    // Scripted dialogs and message boxes stand in for any the window opens.
    options.fileDialog = &dialog;
    options.messages = &messages;
    window = std::make_unique<frmMain>(options);
    // Drops on the window reach openDropped, and paths meant for windows of their own are recorded
    // in elsewhere instead of being opened.
    desktop::FileDrops::install(window.get(), [this](const std::vector<std::string>& paths) {
      openDropped(*window, paths, [this](const std::string& path) { elsewhere.push_back(path); });
    });
    window->resize(900, 650);
    window->show();
    // Drops are sent only once the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  // Drags `files` over `target` and drops them there; whether the drop was taken.
  bool drop(QWidget* target, const std::vector<std::filesystem::path>& files) {
    QMimeData data;
    QList<QUrl> urls;
    // As a file manager sends them: the name's bytes percent-encoded.
    for (const auto& f : files)
      urls.push_back(QUrl::fromEncoded("file://" + QByteArray::fromStdString(f.native()).toPercentEncoding("/")));
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // As in a real drag, no drop is sent when the enter event is refused.
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
  }
  // Loading can end after the drop returns; this waits up to 60 seconds and returns false on
  // timeout.
  bool loadEnded() { return QTest::qWaitFor([&] { return !window->loading(); }, 60000); }
  // An empty string when no item is selected.
  QString current() { return window->oFile()->currentItem() ? window->oFile()->currentItem()->text() : QString(); }

  testsupport::TempDir dir;
  std::filesystem::path models;
  testsupport::ScriptedFileDialog dialog;
  testsupport::ScriptedMessageBoxes messages;
  std::unique_ptr<frmMain> window;
  std::vector<std::string> elsewhere;  // what went to windows of their own
};

TEST_F(Drops, AModelDroppedOnTheRenderAreaLoadsWithItsFolderListed) {
  // A Latin-1 name, which is no UTF-8, is opened by its bytes and shown with its odd byte escaped.
  std::filesystem::copy_file(testsupport::fixture("x/test_cube_binary.x"), models / "cub\xE9.x");
  const struct {
    const char* name;
    const char* listed;
  } cases[] = {{"cube.msh", "cube.msh"}, {"test.x", "test.x"}, {"cub\xE9.x", "cub\\xE9.x"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listed);
    ASSERT_TRUE(drop(window->picImgMain(), {models / c.name}));
    ASSERT_TRUE(loadEnded());
    // The dropped model's folder appears in the location box.
    EXPECT_EQ(window->txtFileLocation()->text(), qpath(models));
    EXPECT_EQ(current(), c.listed);
    EXPECT_TRUE(window->scene().loaded());
    EXPECT_EQ(window->statusPanel(2)->text(), "");
  }
  // The last model dropped was the binary .x cube, with 12 faces.
  EXPECT_EQ(window->scene().visual()->GetFaceCount(), 12u);
}

TEST_F(Drops, OfSeveralModelsTheFirstLoadsHereAndEachOtherInAWindowOfItsOwn) {
  // Dropped on the list's viewport; the folder more counts as one of the other paths.
  ASSERT_TRUE(drop(window->oFile()->viewport(), {models / "cube.msh", models / "test.x", models / "more"}));
  ASSERT_TRUE(loadEnded());
  EXPECT_EQ(current(), "cube.msh");
  EXPECT_TRUE(window->scene().loaded());
  // Every path after the first goes elsewhere, in the order it was dropped.
  EXPECT_EQ(elsewhere, (std::vector<std::string>{(models / "test.x").string(), (models / "more").string()}));
}

TEST_F(Drops, AFolderIsListedAndAMissingFileChangesNothing) {
  ASSERT_TRUE(drop(window.get(), {models / "cube.msh"}));
  ASSERT_TRUE(loadEnded());
  // The drop is still accepted, but the location and the selection stay as they were.
  ASSERT_TRUE(drop(window.get(), {models / "missing.msh"}));
  EXPECT_EQ(window->txtFileLocation()->text(), qpath(models));
  EXPECT_EQ(current(), "cube.msh");

  ASSERT_TRUE(drop(window.get(), {models / "more"}));
  EXPECT_EQ(window->txtFileLocation()->text(), qpath(models / "more"));
  EXPECT_TRUE(window->scene().loaded()) << "a folder leaves the model shown";
}

TEST_F(Drops, WhatNamesNoLocalFileIsRefused) {
  QMimeData data;
  data.setUrls({QUrl("https://example.org/cube.msh")});
  QDragEnterEvent enter({10, 10}, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &enter);
  EXPECT_FALSE(enter.isAccepted());
  // The location still shows the program folder the window started in.
  EXPECT_EQ(window->txtFileLocation()->text(), qpath(dir.path() / "bin"));
}

}  // namespace
}  // namespace zen::viewer

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // QApplication is needed because the tests build widgets; it is created after InitGoogleTest has
  // removed the gtest flags from argv.
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
