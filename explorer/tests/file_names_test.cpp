// File names are the file system's bytes: a folder and files named in
// Latin-1, as the game's era wrote them, are listed with their odd bytes
// shown as "\xNN", and open, preview and save by their own bytes.

#include <QAction>
#include <filesystem>

#include "core/printable_text.h"
#include "explorer/qt_picture.h"
#include "explorer/tests/demo_window.h"
#include "explorer/wav_player.h"
#include "testsupport/recording_wave_out.h"

namespace zen::explorer {
namespace {

namespace fs = std::filesystem;

// Names written in Latin-1 ("\xE9" is é, "\xF6" is ö); one UTF-8 name beside them.
const std::string kFolder = "sub\xE9";
const std::string kText = "caf\xE9.txt", kUtf8Text = "caf\xC3\xA9.txt";
const std::string kBitmap = "d\xE9mo.btm", kArchive = "d\xE9mo.pak", kMesh = "n\xF6ud.msh";
const std::string kJpeg = "vall\xE9" "e.jpg", kWave = "m\xE9lodie.wav";

// What the window shows of a file: selected, then activated.
struct Shown {
  QString kind, extension, report;
  QImage picture;
  std::vector<std::string> members;
  friend bool operator==(const Shown&, const Shown&) = default;
};

class RawNames : public Window {
 protected:
  RawNames() { waveOut = &device; }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Window::SetUp());
    folder = demo / kFolder;
    fs::create_directory(folder);
    fs::copy_file(demo / "zn/valley.btm", folder / kBitmap);
    fs::copy_file(demo / "zn/world.pak", folder / kArchive);
    fs::copy_file(demo / "zn/knot.msh", folder / kMesh);
    fs::copy_file(demo / "pictures/valley.jpg", folder / kJpeg);
    fs::copy_file(demo / "sounds/tune.wav", folder / kWave);
    testsupport::writeText(folder / kText, "un caf\xE9\r\n");
    testsupport::writeText(folder / kUtf8Text, "UTF-8\r\n");
  }
  // Opens the Latin-1 folder as the user does, with a double-click in the folder list.
  void openRawFolder() {
    window->oDir()->setNativePath(demo.string());
    QListWidget* folders = window->oDir();
    const auto found = folders->findItems("sub\\xE9", Qt::MatchEndsWith);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first()->data(FolderList::kPathRole).toByteArray().toStdString(), folder.string());
    folders->scrollToItem(found.first());
    const QPoint at = folders->visualItemRect(found.first()).center();
    QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(folders->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(window->oDir()->nativePath(), folder.string());
  }
  // The name as the lists and the status bar show it.
  static QString shown(const std::string& name) { return QString::fromStdString(core::printableText(name)); }

  fs::path folder;
  testsupport::RecordingWaveOut device;
};

TEST_F(RawNames, TheFolderAndEveryFileAreListedAndKeepTheirBytes) {
  ASSERT_NO_FATAL_FAILURE(openRawFolder());
  EXPECT_EQ(window->oFile()->nativeFolder(), folder.string());
  std::vector<QString> texts;
  std::vector<std::string> names;
  for (int i = 0; i < window->oFile()->count(); ++i) {
    texts.push_back(window->oFile()->item(i)->text());
    names.push_back(window->oFile()->item(i)->data(FileList::kNameRole).toByteArray().toStdString());
  }
  EXPECT_EQ(texts, (std::vector<QString>{"caf\\xE9.txt", QString::fromUtf8("caf\u00e9.txt"), "d\\xE9mo.btm",
                                         "d\\xE9mo.pak", "m\\xE9lodie.wav", "n\\xF6ud.msh", "vall\\xE9e.jpg"}));
  EXPECT_EQ(names, (std::vector<std::string>{kText, kUtf8Text, kBitmap, kArchive, kWave, kMesh, kJpeg}));

  // The folder list walks on from there by bytes too: its children, and back up.
  fs::create_directory(folder / "inn\xE9r");
  ASSERT_TRUE(window->oDir()->setNativePath(folder.string()));
  EXPECT_EQ(window->oDir()->findItems("inn\\xE9r", Qt::MatchEndsWith).size(), 1);
  window->folderButton(5)->trigger();
  EXPECT_EQ(window->oDir()->nativePath(), demo.string());
  EXPECT_EQ(window->oFile()->nativeFolder(), demo.string());
}

// Each file selected shows its name in the status bar, its kind and its
// dump; shown, it is previewed just as the same file under an ASCII name.
TEST_F(RawNames, EveryFileOpensAndPreviewsByItsBytes) {
  auto selectAndShow = [&](const QString& name, Shown& selected, Shown& activated) {
    ASSERT_TRUE(click(name));
    selected = {panel(1), panel(2), report(), {}, {}};
    ASSERT_TRUE(doubleClick(name));
    activated = {panel(1), panel(2), report(), window->oPicture()->image(), shownMembers()};
  };
  struct Case {
    std::string name, reference;  // the same file in the demo folder
  };
  for (const Case& c : {Case{kBitmap, "zn/valley.btm"}, Case{kJpeg, "pictures/valley.jpg"},
                        Case{kArchive, "zn/world.pak"}, Case{kMesh, "zn/knot.msh"}}) {
    SCOPED_TRACE(core::printableText(c.name));
    Shown selectedReference, shownReference, selected, activated;
    openFolder(fs::path(c.reference).parent_path().string());
    ASSERT_NO_FATAL_FAILURE(selectAndShow(qpath(fs::path(c.reference).filename()), selectedReference, shownReference));
    ASSERT_NO_FATAL_FAILURE(openRawFolder());
    ASSERT_NO_FATAL_FAILURE(selectAndShow(shown(c.name), selected, activated));
    EXPECT_EQ(window->fileNamePanel()->text(), shown(c.name)) << "the name, its odd bytes escaped";
    EXPECT_FALSE(selected.kind.isEmpty());
    EXPECT_TRUE(selected.report.startsWith(hexStart(folder / c.name, 0, 16))) << selected.report.left(60).toStdString();
    EXPECT_TRUE(selected == selectedReference) << selected.kind.toStdString();
    EXPECT_TRUE(activated == shownReference)
        << activated.kind.toStdString() << " " << activated.report.left(60).toStdString();
    EXPECT_TRUE(!activated.picture.isNull() || !activated.members.empty() || !activated.report.isEmpty());
  }
  // A text file: its kind, then its whole text.
  ASSERT_TRUE(click(shown(kText)));
  EXPECT_EQ(window->fileNamePanel()->text(), "caf\\xE9.txt");
  EXPECT_EQ(panel(1), "ASCII Formated File");
  ASSERT_TRUE(doubleClick(shown(kText)));
  EXPECT_EQ(report(), QString::fromLatin1("un caf\xE9\n"));
  // A WAV file plays.
  ASSERT_TRUE(click(shown(kWave)));
  EXPECT_EQ(panel(1), "Wav File");
  window->activateFile();
  EXPECT_TRUE(window->oWavPlayer().Playing());
  EXPECT_TRUE(messages.messages.empty());
  window->activateFile();  // and stops
}

// Save As proposes the file's own name, in bytes, in the folder shown; the
// chosen destination is written by its bytes and listed at once.
TEST_F(RawNames, SaveAsProposesAndWritesTheNameInItsBytes) {
  ASSERT_NO_FATAL_FAILURE(openRawFolder());
  struct Case {
    std::string name, proposal, saved;
  };
  const std::string jpegBmp = "vall\xE9" "e.bmp";
  for (const Case& c : {Case{kBitmap, "d\xE9mo.bmp", "d\xE9mo.bmp"}, Case{kJpeg, jpegBmp, jpegBmp},
                        Case{kMesh, kMesh, "n\xF6ud.x"}}) {
    SCOPED_TRACE(core::printableText(c.name));
    ASSERT_TRUE(doubleClick(shown(c.name)));
    ASSERT_TRUE(saveOn());
    dialog.choose((folder / c.saved).string());
    window->toolbarButton(3)->trigger();
    ASSERT_FALSE(dialog.shown.empty());
    EXPECT_EQ(dialog.shown.back().folder, folder.string());
    EXPECT_EQ(dialog.shown.back().fileName, c.proposal);
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text;
    EXPECT_TRUE(fs::is_regular_file(folder / c.saved));
    EXPECT_FALSE(window->oFile()->findItems(shown(c.saved), Qt::MatchExactly).isEmpty()) << "listed at once";
  }
  EXPECT_EQ(testsupport::readFile(folder / "d\xE9mo.bmp").at(0), 'B');
  EXPECT_EQ(testsupport::readText(folder / "n\xF6ud.x").rfind("xof ", 0), 0u);
}

}  // namespace
}  // namespace zen::explorer
