// File > Open as and Tools > Scan for resources on the window: a bitmap whose
// class identifier is zeroed shows as the intact bitmap does; a text opened
// as a bitmap is refused with the handler's reason and the window keeps what
// it showed; a member opens as a handler beside the member list; the scan
// lists the resources inside a file, and a hit previews and saves.

#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <filesystem>
#include <fstream>

#include "core/resource_header.h"
#include "explorer/member_preview.h"
#include "explorer/open_as_kinds.h"
#include "explorer/qt_picture.h"
#include "explorer/resource_scan_dialog.h"
#include "explorer/tests/demo_window.h"

namespace zen::explorer {
namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;

// Opens the file in binary mode and replaces its contents, so the CR LF pairs in the text fixture
// reach the disk byte for byte.
void writeBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// Before each test, fills a "loose" folder under the demo tree with an intact bitmap, a copy with
// four bytes zeroed, and a text that no picture handler accepts.
class OpenAs : public Window {
 protected:
  void SetUp() override {
    // The base fixture's setup runs first, so everything it prepares exists before the folder is
    // written.
    Window::SetUp();
    folder = demo / "loose";
    fs::create_directories(folder);
    // The intact bitmap's bytes are kept so the scan test can build a file around them and compare
    // sizes against them.
    rose = testsupport::readFile(testsupport::fixture("game/rose.btm"));
    writeBytes(folder / "rose.btm", rose);
    Bytes damaged = rose;
    // Zeroes bytes 4 to 7, so damaged.dat differs from rose.btm only there, and its .dat extension
    // gives no hint of its kind either.
    std::fill_n(damaged.begin() + 4, 4, std::uint8_t{0});  // the class identifier
    writeBytes(folder / "damaged.dat", damaged);
    const std::string words = "Notes of a level designer, no picture at all.\r\n";
    Bytes text;
    // Thirty copies of a 47-byte line make 1410 bytes of plain text.
    for (int i = 0; i < 30; ++i) text.insert(text.end(), words.begin(), words.end());
    writeBytes(folder / "notes.txt", text);
  }

  // Looks the menu up by object name among the menu bar's children; null when no such menu exists.
  QMenu* menu(const char* name) { return window->menuBar()->findChild<QMenu*>(name); }
  // The Open as command of `kind`, enabled as the File menu shows it.
  QAction* openAsAction(OpenAsKind kind) {
    // Emitting aboutToShow makes the window update its enabled states as it does when the user
    // opens File, so the action's state is the one the menu would show.
    emit menu("mnuFile")->aboutToShow();
    const QList<QAction*> actions = window->openAsMenu()->actions();
    // Relies on the submenu listing its actions in the order of kOpenAsHandlers: handler i is
    // action i. A kind not in the table gives null.
    for (std::size_t i = 0; i < std::size(kOpenAsHandlers); ++i)
      if (kOpenAsHandlers[i].kind == kind) return actions.at(static_cast<qsizetype>(i));
    return nullptr;
  }
  bool openAs(OpenAsKind kind) {
    QAction* action = openAsAction(kind);
    // Reports false when the whole submenu is disabled, so a test can assert that the command was
    // offered at all.
    if (!action || !window->openAsMenu()->isEnabled()) return false;
    action->trigger();
    return true;
  }
  // copy() makes a deep copy, so a later redraw of the picture pane cannot change the image
  // already captured.
  QImage shownPicture() { return window->oPicture()->image().copy(); }

  fs::path folder;
  Bytes rose;
};

TEST_F(OpenAs, TheMenusOfferEveryHandlerAndTheScan) {
  QMenu* file = menu("mnuFile");
  const QList<QAction*> items = file->actions();
  const qsizetype openAsAt = items.indexOf(window->openAsMenu()->menuAction());
  ASSERT_GE(openAsAt, 0);
  // Open as must sit above the separator that starts the File submenu.
  EXPECT_LT(openAsAt, items.indexOf(window->mnuSubFile().separator));
  QStringList names;
  for (QAction* action : window->openAsMenu()->actions()) names << action->text();
  EXPECT_EQ(names, (QStringList{"&PAK archive", "Planar &bitmap", "Pa&lette", "&Mesh", "&Animated mesh",
                                "&Sound effect", "&TGA picture", "Standard &picture", "&.x model", "Te&xt",
                                "Bi&nary"}));
  const QList<QAction*> tools = menu("mnuTools")->actions();
  EXPECT_LT(tools.indexOf(window->scanForResourcesAction()), tools.indexOf(window->mnuSubTools().separator));
  EXPECT_GE(tools.indexOf(window->scanForResourcesAction()), 0);

  // Selecting any file, even a text, enables both Open as and the scan.
  openFolder("loose");
  ASSERT_TRUE(click("notes.txt"));
  emit file->aboutToShow();
  EXPECT_TRUE(window->openAsMenu()->isEnabled());
  EXPECT_TRUE(window->scanForResourcesAction()->isEnabled());
}

TEST_F(OpenAs, ABitmapWithAZeroedClassShowsAsTheIntactOne) {
  openFolder("loose");
  ASSERT_TRUE(doubleClick("rose.btm"));
  const QImage intact = shownPicture();
  ASSERT_FALSE(intact.isNull());

  ASSERT_TRUE(click("damaged.dat"));
  // Before Open as, the damaged file is not already shown as a bitmap.
  EXPECT_NE(panel(1), "Shown as planar bitmap");
  ASSERT_TRUE(openAs(OpenAsKind::PlanarBitmap));
  EXPECT_EQ(panel(1), "Shown as planar bitmap");
  // Pixel equality shows that the zeroed class identifier plays no part in drawing once the
  // handler is chosen.
  EXPECT_EQ(shownPicture(), intact);
  EXPECT_TRUE(saveOn());  // saved as the bitmap handler saves
}

TEST_F(OpenAs, ATextAsABitmapIsRefusedAndTheWindowKeepsItsView) {
  openFolder("loose");
  ASSERT_TRUE(click("notes.txt"));
  ASSERT_TRUE(doubleClick("notes.txt"));  // the text shows in the report pane
  const QString shown = report();
  const QImage before = shownPicture();
  // The selection kind, the report and the picture are captured so the refusal can be shown to
  // leave all three as they were.
  const int kind = window->selectionKind();
  ASSERT_TRUE(openAs(OpenAsKind::PlanarBitmap));
  EXPECT_TRUE(panel(1).startsWith("The pixel block is cut short")) << panel(1).toStdString();
  EXPECT_EQ(report(), shown);
  EXPECT_EQ(shownPicture(), before);
  EXPECT_EQ(window->selectionKind(), kind);
  EXPECT_FALSE(saveOn());

  // The same text as text and as binary: shown, and said so.
  ASSERT_TRUE(openAs(OpenAsKind::Binary));
  EXPECT_EQ(panel(1), "Shown as binary");
  // The report must contain the hex of the file's first 8 bytes.
  EXPECT_TRUE(report().contains(hexStart(folder / "notes.txt", 0, 8))) << report().left(200).toStdString();
  ASSERT_TRUE(openAs(OpenAsKind::Text));
  EXPECT_EQ(panel(1), "Shown as text");
  // Open as text gives exactly what the double-click showed.
  EXPECT_EQ(report(), shown);
}

// Every handler whose own checks a text fails refuses it with its reason,
// and the text stays shown.
TEST_F(OpenAs, EachHandlerRefusesATextWithItsReason) {
  openFolder("loose");
  ASSERT_TRUE(doubleClick("notes.txt"));
  const QString shown = report();
  struct Refusal {
    OpenAsKind kind;
    const char* says;
  };
  // Each handler is matched against a fragment of its reason, with contains, not equality.
  // Palette, PAK and TGA are not checked here.
  for (const Refusal& r : {Refusal{OpenAsKind::PlanarBitmap, "The pixel block is cut short"},
                           Refusal{OpenAsKind::Mesh, "section header"},
                           Refusal{OpenAsKind::AnimatedMesh, "section header"},
                           Refusal{OpenAsKind::SoundEffect, "no sound effect header"},
                           Refusal{OpenAsKind::StandardPicture, "no BMP, GIF, JPEG or PNG picture"},
                           Refusal{OpenAsKind::XModel, "does not start as a .x model"}}) {
    ASSERT_TRUE(openAs(r.kind));
    EXPECT_TRUE(panel(1).contains(r.says)) << r.says << ": " << panel(1).toStdString();
    EXPECT_EQ(report(), shown) << r.says;
  }
}

TEST_F(OpenAs, AMemberOpensAsAHandlerBesideTheMemberList) {
  openFolder("zn");
  ASSERT_TRUE(doubleClick("valley.btm"));
  const QImage loose = shownPicture();
  ASSERT_FALSE(loose.isNull());
  ASSERT_TRUE(doubleClick("world.pak"));
  ASSERT_TRUE(window->oListView()->isVisible());
  QtMemberList* list = window->oListView();
  // Searches the rows in display order by text; the last match wins and -1 means none.
  int row = -1;
  for (int p = 0; p < list->count(); ++p)
    if (list->displayedRow(p).text == "valley.btm") row = p;
  ASSERT_GE(row, 0);
  QSignalSpy decoded(&window->memberPreview(), &MemberPreview::decoded);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
  // The member is decoded in the background; Open as is only tried once the preview reports ready,
  // waiting up to 10 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->memberPreview().ready(); }, 10000));

  ASSERT_TRUE(openAs(OpenAsKind::PlanarBitmap));
  EXPECT_EQ(panel(1), "Shown as planar bitmap");
  EXPECT_EQ(shownPicture(), loose);
  // Opening a member as a handler keeps the archive's member list visible.
  EXPECT_TRUE(list->isVisible());  // the archive's list stays

  ASSERT_TRUE(openAs(OpenAsKind::PakArchive));  // an archive inside an archive is not opened
  EXPECT_TRUE(panel(1).startsWith("An archive inside an archive")) << panel(1).toStdString();
}

TEST_F(OpenAs, TheScanListsTheResourcesInsideAFileAndAHitPreviewsAndSaves) {
  Bytes junk(777, 0xEE);
  const Bytes palette = testsupport::readFile(testsupport::fixture("game/rose.plt"));
  // Layout: 777 filler bytes of 0xEE, rose.btm, 13 filler bytes, the palette, then 777 filler
  // bytes again.
  Bytes data = junk;
  data.insert(data.end(), rose.begin(), rose.end());
  data.insert(data.end(), junk.begin(), junk.begin() + 13);
  data.insert(data.end(), palette.begin(), palette.end());
  data.insert(data.end(), junk.begin(), junk.end());
  writeBytes(folder / "level.sav", data);

  openFolder("loose");
  ASSERT_TRUE(click("level.sav"));
  emit menu("mnuTools")->aboutToShow();
  window->scanForResourcesAction()->trigger();
  ResourceScanDialog* scan = window->resourceScanDialog();
  ASSERT_NE(scan, nullptr);
  EXPECT_TRUE(scan->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !scan->scanning(); }, 10000));
  // A finished scan leaves the progress bar at its maximum and the Stop button disabled.
  EXPECT_EQ(scan->progressBar()->value(), scan->progressBar()->maximum());
  EXPECT_FALSE(scan->stopButton()->isEnabled());

  // rose.btm carries its palette block, a palette resource of its own.
  QAbstractItemModel* hits = scan->hitsView()->model();
  // Three hits: rose.btm, the palette block inside it, and the palette file.
  ASSERT_EQ(hits->rowCount(), 3);
  // rose.btm starts at offset 777, which is 0x309, padded to 8 hex digits.
  EXPECT_EQ(hits->index(0, 0).data().toString(), "0x00000309");
  EXPECT_EQ(hits->index(0, 1).data().toString(), "Planar Bitmap");
  EXPECT_EQ(hits->index(0, 2).data().toString(), QString::number(rose.size()));
  // The palette starts after the leading filler, the bitmap and the 13 filler bytes. toUpper
  // raises the hex digits and also turns the prefix into "0X", which replace turns back into "0x";
  // a 1000-byte bitmap, for example, gives 1790, that is "0x000006FE".
  EXPECT_EQ(hits->index(2, 0).data().toString(), QString("0x%1").arg(777 + rose.size() + 13, 8, 16, QChar('0')).toUpper().replace("0X", "0x"));
  EXPECT_EQ(hits->index(2, 2).data().toString(), "3128");

  // The first hit previews as the bitmap it is, as rose.btm shows.
  scan->hitsView()->selectRow(0);
  QTest::mouseClick(scan->previewButton(), Qt::LeftButton);
  EXPECT_EQ(panel(1), "Shown as planar bitmap");
  const QImage previewed = shownPicture();
  // Double-clicking the loose rose.btm gives the reference picture that the preview of the first
  // hit must equal.
  ASSERT_TRUE(doubleClick("rose.btm"));
  EXPECT_EQ(shownPicture(), previewed);

  // The last hit saved as a file: the palette's bytes exactly.
  scan->hitsView()->selectRow(2);
  // Sets the path the save dialog will return when the Save button asks for one.
  dialog.choose((dir.path() / "found.plt").string());
  QTest::mouseClick(scan->saveButton(), Qt::LeftButton);
  EXPECT_EQ(testsupport::readFile(dir.path() / "found.plt"), palette);
}

TEST_F(OpenAs, ScanningAFileWithoutResourcesListsNothing) {
  openFolder("loose");
  ASSERT_TRUE(click("notes.txt"));
  emit menu("mnuTools")->aboutToShow();
  window->scanForResourcesAction()->trigger();
  ResourceScanDialog* scan = window->resourceScanDialog();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !scan->scanning(); }, 10000));
  // With no hits, nothing can be selected, so Preview and Save both stay disabled.
  EXPECT_EQ(scan->hitsView()->model()->rowCount(), 0);
  EXPECT_FALSE(scan->previewButton()->isEnabled());
  EXPECT_FALSE(scan->saveButton()->isEnabled());
  EXPECT_TRUE(scan->statusLabel()->text().startsWith("0 resource header"));
}

}  // namespace
}  // namespace zen::explorer
