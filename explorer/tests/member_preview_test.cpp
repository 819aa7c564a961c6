// Selecting an archive member shows it as the same file extracted by arcex
// is shown when selected: the same status bar texts and the same dump. A
// member that does not decode, or whose directory entry lies, says so, and
// the window goes on; nothing is written anywhere.

#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <map>
#include <thread>
#include <filesystem>

#include "archive/implode.h"
#include "archive/implode_codes.h"
#include "archive/pak_directory.h"
#include "archive/pak_writer.h"
#include "dump/dump_text.h"
#include "explorer/member_preview.h"
#include "explorer/member_split.h"
#include "explorer/preview_viewport.h"
#include "explorer/qt_picture.h"
#include "explorer/tests/demo_window.h"
#include "explorer/wav_player.h"
#include "testsupport/recording_wave_out.h"

namespace zen::explorer {
namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;

// What the status bar and the report pane's first line say.
struct Seen {
  QString kind, extension, firstLine;
  friend bool operator==(const Seen&, const Seen&) = default;
};
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "\"" << s.kind.toStdString() << "\" \"" << s.extension.toStdString() << "\" \""
             << s.firstLine.toStdString() << "\"";
}

// The first line of the dump of `bytes`, written from them.
QString firstDumpLine(std::span<const std::uint8_t> bytes) {
  return QString::fromLatin1(dump::pageText(bytes.first(std::min<std::size_t>(bytes.size(), 256))))
      .section("\r\n", 0, 0);
}
QString firstDumpLine(const fs::path& file) { return firstDumpLine(testsupport::readFile(file)); }

std::set<fs::path> everyFile(const fs::path& root) {
  std::set<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) files.insert(e.path());
  return files;
}

class MemberPreview_ : public Window {
 protected:
  // Opens the archive's member list.
  void openArchive(const fs::path& archive) {
    openFolder(fs::relative(archive.parent_path(), demo).string());
    ASSERT_TRUE(doubleClick(qpath(archive.filename())));
    ASSERT_TRUE(window->oListView()->isVisible());
  }
  // Moves the member list's cursor to display row `position` (the first by
  // a click, the others with the Down key) and waits for the member to show.
  bool selectMember(int position) {
    QtMemberList* list = window->oListView();
    QSignalSpy decoded(&window->memberPreview(), &MemberPreview::decoded);
    if (position == 0) {
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    } else {
      list->setFocus();
      QTest::keyClick(list, Qt::Key_Down);
    }
    if (list->currentIndex().row() != position) return false;
    return decoded.wait(10000);
  }
  Seen seen() { return {panel(1), panel(2), report().section('\n', 0, 0)}; }
  // Clicks the member named `name` (with Ctrl, Shift, ... held) and waits for it to be decoded.
  bool clickMember(const std::string& name, Qt::KeyboardModifiers modifiers = {}) {
    const auto names = shownMembers();
    const auto at = std::find(names.begin(), names.end(), name);
    if (at == names.end()) return false;
    QtMemberList* list = window->oListView();
    const QModelIndex index = list->model()->index(static_cast<int>(at - names.begin()), 0);
    list->scrollTo(index);
    QSignalSpy decoded(&window->memberPreview(), &MemberPreview::decoded);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualRect(index).center());
    return decoded.count() > 0 || decoded.wait(10000);
  }
};

// What a preview shows: the picture and the report pane.
struct Preview {
  QImage picture;
  QString report;
  friend bool operator==(const Preview&, const Preview&) = default;
};

TEST_F(MemberPreview_, EachMemberShowsAsArcexExtractedFile) {
  fs::create_directories(demo / "fixtures");
  fs::copy_file(testsupport::fixture("game/sample.pak"), demo / "fixtures" / "sample.pak");
  const fs::path archives[] = {demo / "zn" / "world.pak", demo / "zn" / "mixed.pak", demo / "zn" / "stored.pak",
                               demo / "fixtures" / "sample.pak"};
  int members = 0, recognised = 0;
  for (const fs::path& archive : archives) {
    const fs::path out = demo / ("x_" + archive.stem().string());
    fs::create_directories(out);
    const auto run = testsupport::runProgram(program("arcex"), {"-e", archive.string()}, out);
    ASSERT_EQ(run.exitCode, 1) << run.out;

    openArchive(archive);
    std::vector<std::pair<std::string, Seen>> shown;
    for (int p = 0; p < window->oListView()->count(); ++p) {
      ASSERT_TRUE(selectMember(p)) << archive << " row " << p;
      shown.emplace_back(window->oListView()->displayedRow(p).text, seen());
    }
    openFolder(fs::relative(out, demo).string());
    for (const auto& [name, member] : shown) {
      ASSERT_TRUE(click(QString::fromStdString(name))) << name;
      const Seen loose{panel(1), panel(2), firstDumpLine(out / name)};
      EXPECT_EQ(member, loose) << archive.filename() << " " << name;
      recognised += !member.extension.isEmpty();
      ++members;
    }
  }
  EXPECT_EQ(members, 7 + 3 + 3 + 8);
  EXPECT_EQ(recognised, 14) << "bitmaps, palettes, meshes and other resources by their class, sound effects by their format";
}

// Quick view of a member (Space in the member list) shows what activating
// the same file extracted by arcex shows: the same picture pixels, the same
// report; the member list stays beside the preview.
TEST_F(MemberPreview_, QuickViewShowsWhatActivatingTheLooseFileShows) {
  // An archive of standard pictures too: a GIF and the PNG zenconv writes.
  fs::create_directories(demo / "pics");
  const auto exported = testsupport::runProgram(
      program("zenconv"), {"export", "-q", "-o", (dir / "png").string(), testsupport::fixture("game/rose.btm").string()});
  ASSERT_EQ(exported.exitCode, 0) << exported.out << exported.err;
  const auto packed = testsupport::runProgram(
      program("arcpack"), {(demo / "pics" / "pics.pak").string(), testsupport::fixture("pictures/rose.gif").string(),
                           (dir / "png" / "rose.btm.png").string()});
  ASSERT_EQ(packed.exitCode, 0) << packed.out << packed.err;

  struct Case {
    fs::path archive;
    std::vector<std::string> members;
  };
  const Case cases[] = {{demo / "zn" / "world.pak", {"valley.btm", "terrain.plt", "knot.msh", "readme.txt"}},
                        {demo / "pics" / "pics.pak", {"rose.gif", "rose.btm.png"}}};
  int pictures = 0, reports = 0;
  for (const Case& c : cases) {
    const fs::path out = demo / ("x_" + c.archive.stem().string());
    fs::create_directories(out);
    ASSERT_EQ(testsupport::runProgram(program("arcex"), {"-e", c.archive.string()}, out).exitCode, 1);
    std::vector<Preview> previews;
    openArchive(c.archive);
    for (const std::string& name : c.members) {
      ASSERT_TRUE(clickMember(name)) << name;
      QTest::keyClick(window->oListView(), Qt::Key_Space);
      previews.push_back({window->oPicture()->image(), report()});
      EXPECT_TRUE(window->oListView()->isVisible()) << name << ": the member list stays";
      if (!previews.back().picture.isNull() && previews.back().picture.width() > 0) {
        ++pictures;
        EXPECT_TRUE(window->memberSplit()->isOpen()) << name;
        EXPECT_TRUE(window->oImg()->isVisible()) << name;
      }
    }
    // While the preview is open it follows the cursor, without another Space.
    ASSERT_TRUE(window->memberSplit()->isOpen());
    ASSERT_TRUE(clickMember(c.members[0]));
    EXPECT_TRUE(window->oPicture()->image() == previews[0].picture) << "the preview followed the cursor to " << c.members[0];
    openFolder(fs::relative(out, demo).string());
    EXPECT_FALSE(window->memberSplit()->isOpen()) << "another folder: the design's layout again";
    for (std::size_t i = 0; i < c.members.size(); ++i) {
      ASSERT_TRUE(doubleClick(QString::fromStdString(c.members[i])));
      const Preview loose{window->oPicture()->image(), report()};
      EXPECT_EQ(previews[i].picture.size(), loose.picture.size()) << c.members[i];
      EXPECT_TRUE(previews[i].picture == loose.picture) << c.members[i] << ": the pixels";
      EXPECT_EQ(previews[i].report.left(200), loose.report.left(200)) << c.members[i];
      reports += c.members[i].ends_with(".msh") || c.members[i].ends_with(".txt") ? !loose.report.isEmpty() : 0;
    }
  }
  EXPECT_EQ(pictures, 4) << "the bitmap, the palette, the GIF and the PNG are drawn";
  EXPECT_EQ(reports, 2) << "the mesh's report and the text";
}

// Quick view leaves the keyboard in the member list: Up and Down move on to
// another member (and the preview follows); the preview takes the keyboard
// only when clicked.
TEST_F(MemberPreview_, QuickViewLeavesTheKeyboardInTheMemberList) {
  openArchive(demo / "zn" / "world.pak");
  QtMemberList* list = window->oListView();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_TRUE(clickMember("terrain.plt"));  // a palette, drawn in the preview
  ASSERT_TRUE(list->hasFocus());
  const int row = list->currentIndex().row();
  QTest::keyClick(list, Qt::Key_Space);
  ASSERT_TRUE(window->memberSplit()->isOpen());
  EXPECT_EQ(QApplication::focusWidget(), list) << QApplication::focusWidget()->metaObject()->className();
  // Typed where the keyboard is, as a user types.
  QSignalSpy decoded(&window->memberPreview(), &MemberPreview::decoded);
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Up);
  EXPECT_EQ(list->currentIndex().row(), row - 1) << "Up moved to the member before";
  EXPECT_TRUE(decoded.count() > 0 || decoded.wait(10000));
  EXPECT_EQ(QApplication::focusWidget(), list);
  // A click on the picture gives it the keyboard.
  QTest::mouseClick(window->oImg(), Qt::LeftButton, {}, window->oImg()->rect().center());
  EXPECT_EQ(QApplication::focusWidget(), window->oImg());
}

TEST_F(MemberPreview_, BrokenMembersAndLyingEntriesSaySoAndWriteNothing) {
  Bytes text(3000, 'q');
  for (std::size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<std::uint8_t>('a' + i % 26);
  const Bytes stream = archive::implode(text, 2048);
  Bytes broken = stream;
  broken[1] = 3;  // no dictionary size
  const Bytes cut(stream.begin(), stream.begin() + static_cast<long>(stream.size() / 2));
  fs::create_directories(demo / "bad");
  // Three members, then an entry that claims a megabyte past the end of the file.
  Bytes rebuilt;
  archive::appendPakHeader(rebuilt, 4);
  const std::uint32_t dataStart = 20 + 4 * 16 + 10 + 8 + 7 + 8;
  const std::uint32_t offsets[] = {dataStart, dataStart + static_cast<std::uint32_t>(broken.size()),
                                   dataStart + static_cast<std::uint32_t>(broken.size() + stream.size())};
  archive::appendPakEntry(rebuilt, "broken.txt", offsets[0], static_cast<std::uint32_t>(broken.size()), 3000);
  archive::appendPakEntry(rebuilt, "good.txt", offsets[1], static_cast<std::uint32_t>(stream.size()), 3000);
  archive::appendPakEntry(rebuilt, "cut.txt", offsets[2], static_cast<std::uint32_t>(cut.size()), 3000);
  archive::appendPakEntry(rebuilt, "liar.btm", offsets[2] + static_cast<std::uint32_t>(cut.size()), 1 << 20, 1 << 20);
  ASSERT_EQ(rebuilt.size(), dataStart);
  for (const Bytes* data : std::initializer_list<const Bytes*>{&broken, &stream, &cut}) rebuilt.insert(rebuilt.end(), data->begin(), data->end());
  testsupport::writeFile(demo / "bad" / "bad.pak", rebuilt);
  const auto before = everyFile(dir.path());

  openArchive(demo / "bad" / "bad.pak");
  struct Case {
    const char* member;
    const char* kind;  // the start of status bar panel 1
    QString firstLine;
  };
  const Case cases[] = {
      {"broken.txt", "Error: Bad second header byte. (0 bytes decoded before the fault)", firstDumpLine(Bytes{})},
      {"cut.txt", "The stream ends after ", firstDumpLine(text)},
      {"good.txt", "ASCII Formated File", firstDumpLine(text)},
      {"liar.btm", "Its directory entry lies: 1048576 bytes at offset ", firstDumpLine(Bytes{})},
  };
  for (int p = 0; p < 4; ++p) {
    ASSERT_TRUE(selectMember(p)) << p;
    const Case& c = cases[p];
    ASSERT_EQ(window->oListView()->displayedRow(p).text, c.member);
    EXPECT_TRUE(panel(1).startsWith(c.kind)) << c.member << ": " << panel(1).toStdString();
    EXPECT_EQ(report().section('\n', 0, 0), c.firstLine) << c.member;
  }
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(everyFile(dir.path()), before) << "a member preview writes nothing";

  // The window goes on: the first member again, then a loose file.
  QTest::keyClick(window->oListView(), Qt::Key_Home);
  QSignalSpy decoded(&window->memberPreview(), &MemberPreview::decoded);
  ASSERT_TRUE(decoded.wait(10000));
  EXPECT_TRUE(panel(1).startsWith("Error: Bad second header byte.")) << panel(1).toStdString();
  ASSERT_TRUE(click("bad.pak"));
  EXPECT_EQ(panel(1), "DCL Imploding Packed File");
  EXPECT_EQ(report().section('\n', 0, 0), firstDumpLine(demo / "bad" / "bad.pak"));
}

// The implode stream of `size` bytes that repeat the `period` bytes of
// `cycle`: the first period as literals, then matches `period` bytes back,
// then the end mark. Written here, token by token: the encoder takes far too
// long over hundreds of megabytes.
Bytes repeatingStream(std::uint64_t size, const Bytes& cycle) {
  Bytes out = {0, 6};  // uncoded literals, 4 KiB dictionary
  std::uint64_t bits = 0;
  unsigned count = 0;
  auto put = [&](std::uint32_t value, unsigned n) {
    bits |= std::uint64_t{value} << count;
    for (count += n; count >= 8; count -= 8, bits >>= 8) out.push_back(static_cast<std::uint8_t>(bits));
  };
  auto code = [&](archive::dcl::CodeBits c) { put(archive::dcl::streamOrder(c), c.length); };
  auto length = [&](unsigned n) {
    put(1, 1);
    for (std::size_t s = 0; s < 16; ++s)
      if (archive::dcl::kLengthBase[s] <= n && n < archive::dcl::kLengthBase[s] + (1u << archive::dcl::kLengthExtraBits[s])) {
        code(archive::dcl::kLengthCodes[s]);
        return put(n - archive::dcl::kLengthBase[s], archive::dcl::kLengthExtraBits[s]);
      }
  };
  for (std::uint8_t b : cycle) put(static_cast<std::uint32_t>(b) << 1, 9);
  const auto distance = static_cast<std::uint32_t>(cycle.size() - 1);
  for (std::uint64_t left = size - cycle.size(); left > 0;) {
    unsigned n = static_cast<unsigned>(std::min<std::uint64_t>(left, archive::dcl::kMaxMatch));
    if (left - n == 1) --n;  // no match of one byte
    length(n);
    const unsigned lowBits = n == 2 ? 2 : 6;
    code(archive::dcl::kDistanceCodes[distance >> lowBits]);
    put(distance & ((1u << lowBits) - 1), lowBits);
    left -= n;
  }
  length(archive::dcl::kEndMarkLength);
  put(0, 7);  // the last byte filled
  return out;
}

// A member larger than the preview holds (256 MiB) is dumped page by page as
// the page keys ask: its first page as soon as its head is decoded, its last
// on End, others on the way, each decoded off the window's thread (the pane
// says so meanwhile, and the keys stay live); only its head is held, Quick
// view declines it, and a stream that breaks past the head says so once the
// decoding behind the dump reaches the fault.
TEST_F(MemberPreview_, AMemberTooLargeToHoldIsDumpedPageByPage) {
  constexpr std::uint64_t kSize = (std::uint64_t{257} << 20) + 100;  // the last page partial
  Bytes cycle(251);
  for (std::size_t i = 0; i < cycle.size(); ++i) cycle[i] = static_cast<std::uint8_t>('a' + i * 7 % 26);
  const auto page = [&](std::uint64_t offset) {
    Bytes bytes(static_cast<std::size_t>(std::min<std::uint64_t>(256, kSize - offset)));
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = cycle[(offset + i) % cycle.size()];
    return firstDumpLine(bytes);
  };
  const Bytes stream = repeatingStream(kSize, cycle);
  const Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() * 3 / 5));
  fs::create_directories(demo / "big");
  testsupport::writeFile(demo / "big" / "big.pak",
                         archive::buildPak({{"big.txt", stream, static_cast<std::uint32_t>(kSize)},
                                            {"cut.txt", cut, static_cast<std::uint32_t>(kSize)}}));
  openArchive(demo / "big" / "big.pak");
  QSignalSpy checked(&window->memberPreview(), &MemberPreview::checked);
  ASSERT_TRUE(selectMember(0));
  const DecodedMember& shown = window->memberPreview().current();
  ASSERT_TRUE(shown.pages);
  EXPECT_LE(shown.size, MemberPreview::kHeadHeld) << "only the head is held";
  const auto shows = [&](std::uint64_t offset) {
    return QTest::qWaitFor([&] { return report().section('\n', 0, 0) == page(offset); }, 60000);
  };
  EXPECT_TRUE(shows(0));

  QPlainTextEdit* pane = window->tReport();
  const std::uint64_t last = (kSize - 1) / 256 * 256;
  const std::pair<Qt::Key, std::uint64_t> steps[] = {{Qt::Key_End, last},       {Qt::Key_PageUp, last - 256},
                                                     {Qt::Key_Home, 0},         {Qt::Key_PageDown, 256},
                                                     {Qt::Key_End, last},       {Qt::Key_PageUp, last - 256}};
  // The end, 257 MiB of decoding away: the window does not wait for it, and
  // a page asked for meanwhile takes its place.
  QTest::keyClick(pane, Qt::Key_End);
  EXPECT_EQ(report(), QString::asprintf("Decoding the page at 0x%08llX ...", static_cast<unsigned long long>(last)));
  QTest::keyClick(pane, Qt::Key_Home);
  EXPECT_TRUE(shows(0));
  for (const auto& [key, offset] : steps) {
    QTest::keyClick(pane, key);
    EXPECT_TRUE(shows(offset)) << "page at " << offset << ": " << report().toStdString();
  }

  ASSERT_TRUE(checked.count() > 0 || checked.wait(60000));
  EXPECT_FALSE(panel(1).startsWith("The stream")) << panel(1).toStdString();
  QTest::keyClick(window->oListView(), Qt::Key_Space);
  EXPECT_EQ(panel(1), "The member is too large to preview (over 256 MiB)");

  checked.clear();
  ASSERT_TRUE(selectMember(1));
  EXPECT_TRUE(shows(0));
  ASSERT_TRUE(checked.count() > 0 || checked.wait(60000));
  EXPECT_TRUE(panel(1).startsWith("The stream ends after ")) << panel(1).toStdString();
  EXPECT_TRUE(messages.messages.empty());
}

// Extract writes the chosen members decoded into the folder the user picks
// (the whole archive when none is chosen), as arcex -e writes them, and ends
// with a summary; a member whose name would leave the folder fails alone.
TEST_F(MemberPreview_, ExtractWritesChosenMembersDecodedAndSummarises) {
  const fs::path arcexOut = demo / "x_arcex";
  fs::create_directories(arcexOut);
  ASSERT_EQ(testsupport::runProgram(program("arcex"), {"-e", (demo / "zn" / "world.pak").string()}, arcexOut).exitCode, 1);
  const fs::path chosen = dir / "chosen";
  fs::create_directories(chosen);
  window->setFolderChooser([&] { return qpath(chosen); });

  openArchive(demo / "zn" / "world.pak");
  window->oListView()->clearSelection();
  window->extractMembersAction()->trigger();
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].text, "7 extracted, 0 failed");
  EXPECT_EQ(messages.messages[0].title, "Extract");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(chosen)) {
    names.insert(e.path().filename().string());
    EXPECT_EQ(testsupport::readFile(e.path()), testsupport::readFile(arcexOut / e.path().filename())) << e.path();
  }
  EXPECT_EQ(names.size(), 7u);

  // Two chosen members of an archive with an unsafe name.
  fs::remove_all(chosen);
  fs::create_directories(chosen);
  fs::create_directories(demo / "unsafe");
  testsupport::writeFile(demo / "unsafe" / "u.pak",
                         archive::buildPak({archive::storedMember("../up.txt", Bytes(10, 'u')),
                                            archive::storedMember("ok.txt", Bytes(10, 'o')),
                                            archive::storedMember("left.txt", Bytes(10, 'l'))}));
  openArchive(demo / "unsafe" / "u.pak");
  QtMemberList* list = window->oListView();
  list->clearSelection();
  for (int p = 0; p < list->count(); ++p)
    if (list->displayedRow(p).text != "left.txt")
      list->selectionModel()->select(list->model()->index(p, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  window->extractMembersAction()->trigger();
  ASSERT_EQ(messages.messages.size(), 2u);
  EXPECT_EQ(messages.messages[1].text, "1 extracted, 1 failed\n../up.txt: its name would leave the folder");
  EXPECT_EQ(testsupport::readFile(chosen / "ok.txt"), Bytes(10, 'o'));
  EXPECT_FALSE(fs::exists(chosen / "left.txt"));
  EXPECT_FALSE(fs::exists(dir / "up.txt"));
}

// Every file under `root`, with its bytes, by its path below `root`.
std::map<std::string, Bytes> tree(const fs::path& root) {
  std::map<std::string, Bytes> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = testsupport::readFile(e.path());
  return files;
}

// Export from the window writes what zenconv export writes, byte for byte:
// the open archive, or the selected loose file.
TEST_F(MemberPreview_, ExportWritesWhatZenconvWrites) {
  struct Case {
    const char* folder;
    const char* file;
    bool openArchive;
  };
  for (const Case& c : {Case{"zn", "world.pak", true}, Case{"zn", "valley.btm", false}}) {
    const fs::path byTool = dir / "tool" / c.file, byWindow = dir / "window" / c.file;
    const auto run = testsupport::runProgram(program("zenconv"),
                                             {"export", "-q", "-o", byTool.string(), (demo / c.folder / c.file).string()});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    window->setFolderChooser([&] { return qpath(byWindow); });
    if (c.openArchive) {
      openArchive(demo / c.folder / c.file);
    } else {
      openFolder(c.folder);
      ASSERT_TRUE(click(c.file));
    }
    messages.messages.clear();
    window->exportAction()->trigger();
    ASSERT_EQ(messages.messages.size(), 1u) << c.file;
    EXPECT_EQ(messages.messages[0].title, "Export");
    EXPECT_NE(messages.messages[0].text.find(" converted, "), std::string::npos) << messages.messages[0].text;
    EXPECT_EQ(messages.messages[0].text.find("failed: "), std::string::npos) << messages.messages[0].text;
    const auto expected = tree(byTool);
    EXPECT_GE(expected.size(), 2u) << c.file;
    EXPECT_EQ(tree(byWindow), expected) << c.file;
  }
}

// Members chosen with the mouse (a click, then Ctrl+clicks): Export writes
// what zenconv export writes of them from the whole archive, Extract what
// arcex -e writes of them, nothing of the others.
TEST_F(MemberPreview_, ExportAndExtractTakeTheMembersChosen) {
  const fs::path archive = demo / "zn" / "world.pak";
  const fs::path byTool = dir / "tool", byWindow = dir / "window", extracted = dir / "extracted",
                 byArcex = dir / "arcex";
  const auto run = testsupport::runProgram(program("zenconv"), {"export", "-q", "-o", byTool.string(), archive.string()});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  fs::create_directories(byArcex);
  ASSERT_EQ(testsupport::runProgram(program("arcex"), {"-e", archive.string()}, byArcex).exitCode, 1);

  const std::set<std::string> chosen = {"knot.amh", "valley.btm", "tune.sfx"};
  openArchive(archive);
  ASSERT_TRUE(clickMember("knot.amh"));
  ASSERT_TRUE(clickMember("valley.btm", Qt::ControlModifier));
  ASSERT_TRUE(clickMember("tune.sfx", Qt::ControlModifier));
  ASSERT_EQ(window->oListView()->selectedRows().size(), 3u);

  window->setFolderChooser([&] { return qpath(byWindow); });
  window->exportAction()->trigger();
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].text, "3 converted, 0 copied, 0 failed");
  std::map<std::string, Bytes> expected;
  for (auto& [path, bytes] : tree(byTool)) {
    const std::string name = fs::path(path).filename().string();
    for (const std::string& member : chosen)
      if (name == member || name.starts_with(member + ".")) expected[path] = bytes;
  }
  EXPECT_GE(expected.size(), 6u) << "the bitmap's pictures, the model's files, the WAV";
  EXPECT_EQ(tree(byWindow), expected);

  fs::create_directories(extracted);
  window->setFolderChooser([&] { return qpath(extracted); });
  window->extractMembersAction()->trigger();
  ASSERT_EQ(messages.messages.size(), 2u);
  EXPECT_EQ(messages.messages[1].text, "3 extracted, 0 failed");
  std::map<std::string, Bytes> arcexChosen;
  for (const std::string& member : chosen) arcexChosen[member] = testsupport::readFile(byArcex / member);
  EXPECT_EQ(tree(extracted), arcexChosen);
}

// Cancel in the progress dialog of Extract and Export stops the run: what
// was written is whole, the rest is not written, the summary says the run
// stopped, and the window goes on.
TEST_F(MemberPreview_, CancelInTheProgressDialogStopsTheRun) {
  // 400 members of 1 MiB each, decoded from a short stream of long repeats.
  Bytes member(1 << 20);
  for (std::size_t i = 0; i < member.size(); ++i) member[i] = static_cast<std::uint8_t>('a' + i % 251 % 26);
  const Bytes stream = archive::implode(member, 4096);
  std::vector<archive::PakMember> members;
  for (int i = 0; i < 400; ++i)
    members.push_back({"m" + std::to_string(1000 + i) + ".dat", stream, static_cast<std::uint32_t>(member.size())});
  fs::create_directories(demo / "big");
  testsupport::writeFile(demo / "big" / "big.pak", archive::buildPak(members));

  struct Case {
    const char* command;
    QAction* (frmMain::*action)() const;
    const char* said;  // in the summary
    fs::path written;  // where the members' files go below the chosen folder
  };
  const Case cases[] = {{"Extract", &frmMain::extractMembersAction, "0 failed (stopped)", ""},
                        {"Export", &frmMain::exportAction, "stopped before the end", "big"}};
  openArchive(demo / "big" / "big.pak");
  for (const Case& c : cases) {
    const fs::path chosen = dir / c.command;
    fs::create_directories(chosen);
    window->setFolderChooser([&] { return qpath(chosen); });
    window->oListView()->clearSelection();
    // Cancel is clicked as soon as the dialog shows.
    bool clicked = false;
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
      if (!dialog || clicked) return;
      auto* cancel = dialog->findChild<QPushButton*>();
      ASSERT_TRUE(cancel);
      EXPECT_EQ(cancel->text(), "Cancel");
      QTest::mouseClick(cancel, Qt::LeftButton);
      clicked = true;
    });
    canceller.start(10);
    messages.messages.clear();
    (window.get()->*c.action)()->trigger();
    canceller.stop();
    EXPECT_TRUE(clicked) << c.command;
    ASSERT_EQ(messages.messages.size(), 1u) << c.command;
    EXPECT_NE(messages.messages[0].text.find(c.said), std::string::npos) << messages.messages[0].text;
    std::size_t whole = 0;
    for (const auto& e : fs::recursive_directory_iterator(chosen)) {
      if (e.is_directory()) continue;
      EXPECT_EQ(e.path().parent_path(), c.written.empty() ? chosen : chosen / c.written) << e.path();
      EXPECT_TRUE(e.path().filename().string().ends_with(".dat")) << "no temporary file left: " << e.path();
      EXPECT_TRUE(testsupport::readFile(e.path()) == member) << "only whole members: " << e.path();
      ++whole;
    }
    EXPECT_LT(whole, members.size()) << c.command << ": the run stopped";
  }

  // The window goes on: a member is shown, and one more Extract runs to its end.
  ASSERT_TRUE(selectMember(0));
  EXPECT_EQ(report().section('\n', 0, 0), firstDumpLine(member));
  const fs::path again = dir / "again";
  fs::create_directories(again);
  window->setFolderChooser([&] { return qpath(again); });
  messages.messages.clear();
  window->extractMembersAction()->trigger();
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].text, "1 extracted, 0 failed");
}

class SoundEffects_ : public MemberPreview_ {
 protected:
  SoundEffects_() { waveOut = &device; }
  // Plays what the window started to its end and returns every byte played.
  Bytes playToTheEnd() {
    cWavPlayer& player = window->oWavPlayer();
    EXPECT_TRUE(player.Playing());
    QSignalSpy complete(&player, &cWavPlayer::Complete);
    for (int round = 0; round < 10000 && complete.count() == 0; ++round) {
      QCoreApplication::processEvents();
      device.playAll();
    }
    EXPECT_EQ(complete.count(), 1);
    EXPECT_FALSE(player.Playing());
    Bytes played = device.allBytes();
    device.written.clear();
    return played;
  }
  testsupport::RecordingWaveOut device;
};

// A sound effect, loose or a member, plays through the wave device: the
// samples are those of sonex's WAV file, at its rate.
TEST_F(SoundEffects_, PlayAsSonexWavFile) {
  const fs::path out = demo / "x_world";
  fs::create_directories(out);
  ASSERT_EQ(testsupport::runProgram(program("arcex"), {"-e", (demo / "zn" / "world.pak").string()}, out).exitCode, 1);
  const auto converted = testsupport::runProgram(program("sonex"), {(out / "tune.sfx").string()});
  ASSERT_EQ(converted.exitCode, 0) << converted.out;
  const Bytes wav = testsupport::readFile(out / "tune.sfx.wav");
  ASSERT_GT(wav.size(), 46u);
  const Bytes samples(wav.begin() + 46, wav.end());

  openFolder("x_world");
  ASSERT_TRUE(click("tune.sfx"));
  const double seconds = double(samples.size() / 2) / 22050;
  EXPECT_TRUE(panel(2).startsWith("GSM 06.10 sound effect (")) << panel(2).toStdString();
  EXPECT_TRUE(panel(2).endsWith(QString(", %1 s").arg(seconds, 0, 'f', 2))) << panel(2).toStdString();
  ASSERT_TRUE(doubleClick("tune.sfx"));
  EXPECT_TRUE(panel(1).startsWith("Playing tune.sfx: GSM 06.10 sound effect")) << panel(1).toStdString();
  EXPECT_TRUE(window->stopSoundAction()->isEnabled());
  EXPECT_EQ(playToTheEnd(), samples) << "the loose file";
  EXPECT_FALSE(window->stopSoundAction()->isEnabled());
  EXPECT_FALSE(panel(1).startsWith("Playing")) << "the end of the sound is shown";

  openArchive(demo / "zn" / "world.pak");
  ASSERT_TRUE(clickMember("tune.sfx"));
  EXPECT_TRUE(panel(2).endsWith(QString(", %1 s").arg(seconds, 0, 'f', 2))) << "the member: " << panel(2).toStdString();
  QTest::keyClick(window->oListView(), Qt::Key_Space);
  EXPECT_TRUE(panel(1).startsWith("Playing tune.sfx: ")) << panel(1).toStdString();
  EXPECT_EQ(playToTheEnd(), samples) << "the member";

  // Stop sound ends a sound before its end.
  QTest::keyClick(window->oListView(), Qt::Key_Space);
  ASSERT_TRUE(window->oWavPlayer().Playing());
  window->stopSoundAction()->trigger();
  EXPECT_FALSE(window->oWavPlayer().Playing());
  EXPECT_FALSE(window->stopSoundAction()->isEnabled());
  device.written.clear();
  ASSERT_EQ(device.opened.size(), 3u);
  for (const core::WaveFormat& format : device.opened) {
    EXPECT_EQ(format.samplesPerSec, 22050u);
    EXPECT_EQ(format.channels, 1u);
    EXPECT_EQ(format.bitsPerSample, 16u);
  }
  EXPECT_TRUE(messages.messages.empty());

  // A WAV file: its format and length beside "Wav File".
  const std::string notes = "2Tv\x98 starts this text as it starts a sound effect\r\n";
  testsupport::writeFile(demo / "sounds" / "notes.txt", Bytes(notes.begin(), notes.end()));
  openFolder("sounds");
  ASSERT_TRUE(click("tune.wav"));
  EXPECT_EQ(panel(1), "Wav File");
  const std::uint64_t data = fs::file_size(demo / "sounds" / "tune.wav") - 44;  // mkdemo's plain 44-byte header
  EXPECT_EQ(panel(2), QString("PCM, 22050 Hz, 16 bits, mono, %1 s").arg(double(data) / 44100, 0, 'f', 2));

  // A text that starts as a sound effect does is a text: shown, never played.
  ASSERT_TRUE(click("notes.txt"));
  EXPECT_EQ(panel(1), "ASCII Formated File");
  EXPECT_EQ(panel(2), "");
  ASSERT_TRUE(doubleClick("notes.txt"));
  EXPECT_FALSE(window->stopSoundAction()->isEnabled());
  EXPECT_EQ(device.opened.size(), 3u);
  EXPECT_TRUE(report().contains("starts this text")) << report().toStdString();
}

// A decoding that finished before the window's thread took its result, for
// a member the user has left since, delivers nothing: only the member
// selected last is shown.
TEST(MemberPreviewSelection, TheResultOfAMemberLeftIsNotDelivered) {
  testsupport::TempDir dir;
  const std::string archivePath = (dir / "two.pak").string();
  testsupport::writeFile(archivePath, archive::buildPak({{"a.txt", archive::implode(Bytes(3000, 'a'), 4096), 3000},
                                                         {"b.txt", archive::implode(Bytes(5000, 'b'), 4096), 5000}}));
  std::vector<archive::PakEntry> entries;
  {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(archivePath.c_str(), "rb"), &std::fclose);
    archive::PakDirectoryReader reader(file.get());
    for (archive::PakEntry entry; reader.next(entry);) entries.push_back(entry);
  }
  ASSERT_EQ(entries.size(), 2u);

  MemberPreview preview({});
  std::vector<std::string> delivered;
  QObject::connect(&preview, &MemberPreview::decoded, [&] { delivered.push_back(preview.current().entry.name); });
  preview.select(archivePath, entries[0]);
  // No events run meanwhile: a.txt's result waits in the queue.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  preview.select(archivePath, entries[1]);
  QSignalSpy decoded(&preview, &MemberPreview::decoded);
  ASSERT_TRUE(decoded.wait(10000));
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(delivered, std::vector<std::string>{"b.txt"});
  EXPECT_EQ(preview.current().size, 5000u);
}

}  // namespace
}  // namespace zen::explorer
