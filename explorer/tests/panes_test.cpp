// The panes belong to the selected file: the preview, the member list, the
// report pane and the status bar never show another file, also after a save
// over the selected file, and the preview's picture sits where its scroll
// bars say.

#include <QCoreApplication>
#include <QScrollBar>
#include <filesystem>

#include "explorer/preview_viewport.h"
#include "explorer/qt_picture.h"
#include "explorer/tests/demo_window.h"

namespace zen::explorer {
namespace {

namespace fs = std::filesystem;

// The smallest GIF: one white pixel.
const testsupport::Bytes kGif1x1{'G',  'I',  'F',  '8',  '9',  'a',  1,    0,    1,    0,    0x80, 0,    0,    0xFF, 0xFF,
                                 0xFF, 0,    0,    0,    '!',  0xF9, 4,    1,    0,    0,    0,    0,    ',',  0,    0,
                                 0,    0,    1,    0,    1,    0,    0,    2,    2,    'D',  1,    0,    ';'};

// Everything the panes show of a file.
struct Panes {
  QImage picture;
  std::vector<std::string> members;
  QString report, kind, extension;
  friend bool operator==(const Panes&, const Panes&) = default;
};

std::ostream& operator<<(std::ostream& out, const Panes& p) {
  return out << "picture " << p.picture.width() << "x" << p.picture.height() << ", " << p.members.size()
             << " members, panels \"" << p.kind.toStdString() << "\" \"" << p.extension.toStdString() << "\", report \""
             << p.report.left(60).toStdString() << "\"";
}

class Panes_ : public Window {
 protected:
  Panes panes() {
    return {window->oPicture()->image(), shownMembers(), report(), panel(1), panel(2)};
  }
  // The files of the folder shown, in the list's order.
  std::vector<QString> files() {
    std::vector<QString> names;
    for (int i = 0; i < window->oFile()->count(); ++i) names.push_back(window->oFile()->item(i)->text());
    return names;
  }
  bool isWav(const QString& name) { return name.endsWith(".wav", Qt::CaseInsensitive); }
  void activate(const QString& name) {
    if (!isWav(name)) {
      ASSERT_TRUE(doubleClick(name)) << name.toStdString();
    }
  }
};

// Saving a picture or a bitmap as BMP over its own file, then selecting it
// again: the status bar and the dump describe the new file, not the old one
// the handlers had read.
TEST_F(Panes_, SavingOverTheSelectedFileThenSelectingItAgainShowsTheNewFile) {
  testsupport::writeFile(demo / "pictures" / "dot.gif", kGif1x1);
  struct Case {
    const char* folder;
    const char* file;
    const char* other;  // selected in between
    const char* newKind;
  };
  for (const Case& c : {Case{"pictures", "dot.gif", "valley.tga", "BMP Picture 1x1"},
                        Case{"pictures", "valley.tga", "dot.gif", "BMP Picture 320x200"},
                        Case{"zn", "valley.btm", "knot.msh", "BMP Picture 320x200"}}) {
    SCOPED_TRACE(c.file);
    openFolder(c.folder);
    ASSERT_TRUE(doubleClick(c.file));  // a picture can be saved once shown
    ASSERT_TRUE(saveOn());
    const fs::path file = demo / c.folder / c.file;
    dialog.choose(file.string());
    messages.answers.push_back(true);  // replace it
    window->toolbarButton(3)->trigger();
    ASSERT_EQ(testsupport::readFile(file).at(0), 'B') << "saved as BMP";
    EXPECT_TRUE(messages.messages.empty());

    // Selected again at once, and after another file.
    for (const char* between : {static_cast<const char*>(nullptr), c.other}) {
      if (between) {
        ASSERT_TRUE(click(between));
      }
      ASSERT_TRUE(click(c.file));
      EXPECT_EQ(panel(1), c.newKind);
      EXPECT_EQ(panel(2), "bmp");
      EXPECT_EQ(window->selectionKind(), 2);
      EXPECT_TRUE(report().startsWith(hexStart(file, 0, 16))) << report().left(60).toStdString();
    }
    window->activateFile();
    EXPECT_EQ(window->oPicture()->image().size(), QImage(qpath(file)).size());
  }
}

// One walk over the whole demo folder, selecting and then showing each file
// after each other file of its folder: what the panes show of a file is what
// they show of it after a change of folder, so nothing of the file before
// stays in any pane. A change of folder itself leaves every pane empty.
TEST_F(Panes_, AWalkOverTheDemoFolderNeverShowsAnotherFile) {
  testsupport::writeFile(demo / "pictures" / "dot.gif", kGif1x1);
  testsupport::writeFile(demo / "pictures" / "nothing.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13});
  testsupport::writeFile(demo / "pictures" / "short.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 48, 0, 24, 0});
  int checked = 0;
  for (const char* folder : {"", "zn", "pictures", "sounds"}) {
    openFolder(folder);
    const std::vector<QString> names = files();
    for (const QString& name : names) {
      SCOPED_TRACE(std::string(folder) + "/" + name.toStdString());
      // Alone: the panes after a change of folder are empty.
      openFolder(folder == std::string("zn") ? "pictures" : "zn");
      EXPECT_EQ(panes(), Panes{}) << "after a change of folder";
      openFolder(folder);
      ASSERT_TRUE(click(name));
      const Panes selectedAlone = panes();
      EXPECT_TRUE(selectedAlone.picture.isNull()) << "a picture before the file is shown";
      EXPECT_TRUE(selectedAlone.members.empty()) << "members before the file is shown";
      activate(name);
      const Panes shownAlone = panes();
      // After each other file of the folder, shown.
      for (const QString& before : names) {
        if (before == name) continue;
        activate(before);
        ASSERT_TRUE(click(name));
        EXPECT_EQ(panes(), selectedAlone) << "selected after " << before.toStdString();
        activate(name);
        EXPECT_EQ(panes(), shownAlone) << "shown after " << before.toStdString();
      }
      ++checked;
    }
  }
  EXPECT_GE(checked, 18);  // every demo file, and the three written here
}

// A standard picture shown while the preview is scrolled, a new picture and
// a new window size: the picture always sits where the bars say.
TEST_F(Panes_, ThePreviewPictureAndItsScrollBarsAlwaysAgree) {
  window->resize(100, 100);  // the smallest window: pictures overflow the viewport
  QCoreApplication::processEvents();
  PreviewViewport* viewport = window->oImg();
  auto agree = [&] {
    const QRect inner = viewport->contentsRect();
    const QScrollBar* h = viewport->bar(0);
    const QScrollBar* v = viewport->bar(1);
    return window->oPicture()->pos() ==
           QPoint(inner.left() - (h->isHidden() ? 0 : h->value()), inner.top() - (v->isHidden() ? 0 : v->value()));
  };
  openFolder("pictures");
  ASSERT_TRUE(doubleClick("valley.tga"));
  QScrollBar* vertical = viewport->bar(1);
  ASSERT_TRUE(vertical->isVisible());
  vertical->setValue(22);
  EXPECT_TRUE(agree());
  window->activateFile();  // shown again, the bar still at 22
  EXPECT_EQ(vertical->value(), 22);
  EXPECT_TRUE(agree());
  ASSERT_TRUE(doubleClick("valley.bmp"));  // another picture starts at the top
  EXPECT_EQ(vertical->value(), 0);
  EXPECT_TRUE(agree());
  vertical->setValue(22);
  window->activateFile();
  EXPECT_TRUE(agree());
  openFolder("zn");
  ASSERT_TRUE(doubleClick("valley.btm"));
  EXPECT_TRUE(agree());
  window->resize(1000, 900);
  QCoreApplication::processEvents();
  EXPECT_TRUE(agree());
  // A picture that fits hides the bars; the next one that does not starts at the top.
  ASSERT_TRUE(doubleClick("terrain.plt"));
  EXPECT_FALSE(vertical->isVisible());
  window->resize(100, 100);
  QCoreApplication::processEvents();
  ASSERT_TRUE(doubleClick("valley.btm"));
  EXPECT_EQ(vertical->value(), 0);
  EXPECT_TRUE(agree());
}

}  // namespace
}  // namespace zen::explorer
