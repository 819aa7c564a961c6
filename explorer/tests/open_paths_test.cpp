// Files and folders given to the explorer from outside: on the command line
// (a file manager's "open with") and dropped on the window.

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "desktop/file_drops.h"
#include "explorer/open_paths.h"
#include "explorer/tests/demo_window.h"

namespace zen::explorer {
namespace {

QUrl fileUrl(const std::filesystem::path& p) { return QUrl::fromLocalFile(qpath(p)); }

class OpenPaths : public Window {
 protected:
  // A further window, as the program makes one for each further file.
  frmMain& newWindow() {
    frmMain::Options options;
    options.programFolder = qpath(dir.path() / "bin");
    options.fileDialog = &dialog;
    options.messages = &messages;
    more.push_back(std::make_unique<frmMain>(options));
    more.back()->show();
    return *more.back();
  }
  void acceptDrops() {
    desktop::FileDrops::install(window.get(), [this](const std::vector<std::string>& paths) {
      openPaths(*window, paths, [this]() -> frmMain& { return newWindow(); });
    });
  }
  // Drags `urls` over `target` and drops them there, as a file manager does;
  // whether the drag was taken and whether the drop was.
  std::pair<bool, bool> drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    if (enter.isAccepted()) QApplication::sendEvent(target, &dropped);
    return {enter.isAccepted(), enter.isAccepted() && dropped.isAccepted()};
  }
  std::vector<std::unique_ptr<frmMain>> more;
};

// ---- the command line

TEST_F(OpenPaths, AFileOpensItsFolderWithTheFileSelectedAndShown) {
  struct Case {
    std::string file;
    QString kind;       // how the status bar's first panel begins
    bool listsMembers;  // a PAK archive lists its members
    QString reportHas;  // a mesh is described in the report pane
  };
  for (const Case& c : {Case{"zn/world.pak", "DCL Imploding Packed File", true, ""},
                        Case{"zn/valley.btm", "PPlanarBitmap", false, ""},
                        Case{"zn/knot.msh", "Mesh", false, "Vertexes:"}}) {
    SCOPED_TRACE(c.file);
    openFolder("pictures");
    ASSERT_TRUE(openPath(*window, (demo / c.file).string()));
    EXPECT_EQ(window->oDir()->nativePath(), (demo / "zn").string());
    EXPECT_EQ(window->oFile()->nativeFileName(), std::filesystem::path(c.file).filename().string());
    EXPECT_TRUE(panel(1).startsWith(c.kind)) << panel(1).toStdString();
    EXPECT_EQ(window->oListView()->isVisible(), c.listsMembers);
    if (c.listsMembers) {
      const std::vector<std::string> members = shownMembers();
      EXPECT_NE(std::find(members.begin(), members.end(), "valley.btm"), members.end());
    }
    if (!c.reportHas.isEmpty()) {
      EXPECT_TRUE(report().contains(c.reportHas)) << report().toStdString();
    }
  }
}

TEST_F(OpenPaths, AFolderIsListedAndAMissingPathChangesNothing) {
  ASSERT_TRUE(openPath(*window, (demo / "pictures").string()));
  EXPECT_EQ(window->oDir()->nativePath(), (demo / "pictures").string());
  EXPECT_FALSE(openPath(*window, (demo / "no such file.pak").string()));
  EXPECT_EQ(window->oDir()->nativePath(), (demo / "pictures").string());
}

TEST_F(OpenPaths, SeveralFilesOpenAWindowEach) {
  openPaths(*window, {(demo / "zn/world.pak").string(), (demo / "zn/terrain.plt").string()},
            [this]() -> frmMain& { return newWindow(); });
  EXPECT_EQ(window->oFile()->nativeFileName(), "world.pak");
  ASSERT_EQ(more.size(), 1u);
  EXPECT_EQ(more[0]->oFile()->nativeFileName(), "terrain.plt");
  EXPECT_EQ(more[0]->statusPanel(1)->text(), "Planar Bitmap Palette");
}

// ---- drops

TEST_F(OpenPaths, AFileDroppedAnywhereOnTheWindowOpensAsOnTheCommandLine) {
  acceptDrops();
  openFolder("pictures");
  // Dropped on the file list, which takes no drops itself, the window takes it.
  EXPECT_EQ(drop(window->oFile()->viewport(), {fileUrl(demo / "zn/world.pak")}), std::make_pair(true, true));
  EXPECT_EQ(window->oFile()->nativeFileName(), "world.pak");
  EXPECT_FALSE(shownMembers().empty());
  // A folder dropped on the report pane is listed.
  EXPECT_EQ(drop(window->tReport(), {fileUrl(demo / "pictures")}), std::make_pair(true, true));
  EXPECT_EQ(window->oDir()->nativePath(), (demo / "pictures").string());
  EXPECT_TRUE(more.empty());
}

TEST_F(OpenPaths, SeveralDroppedFilesOpenAWindowEach) {
  acceptDrops();
  drop(window.get(), {fileUrl(demo / "zn/valley.btm"), fileUrl(demo / "zn/tune.sfx")});
  EXPECT_EQ(window->oFile()->nativeFileName(), "valley.btm");
  ASSERT_EQ(more.size(), 1u);
  EXPECT_EQ(more[0]->oFile()->nativeFileName(), "tune.sfx");
}

TEST_F(OpenPaths, ADropOfNoLocalFileIsRefused) {
  acceptDrops();
  openFolder("pictures");
  EXPECT_EQ(drop(window.get(), {QUrl("https://example.org/world.pak")}), std::make_pair(false, false));
  QMimeData text;
  text.setText(qpath(demo / "zn/world.pak"));
  EXPECT_TRUE(desktop::droppedPaths(&text).empty());
  EXPECT_EQ(window->oDir()->nativePath(), (demo / "pictures").string());
}

TEST_F(OpenPaths, ADroppedNameThatIsNoUtf8KeepsItsBytes) {
  const std::string name = "caf\xE9.pak";
  std::filesystem::copy_file(demo / "zn/world.pak", demo / "zn" / name);
  QMimeData data;
  data.setUrls({QUrl::fromEncoded(QUrl::fromLocalFile(qpath(demo / "zn")).toEncoded() + "/caf%E9.pak")});
  const std::vector<std::string> paths = desktop::droppedPaths(&data);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0], (demo / "zn" / name).string());
  ASSERT_TRUE(openPath(*window, paths[0]));
  EXPECT_EQ(window->oFile()->nativeFileName(), name);
  EXPECT_FALSE(shownMembers().empty());
}

}  // namespace
}  // namespace zen::explorer
