/*
 * Tests for the PAK handler CPAKFile and its free helpers, which turn size texts back into numbers
 * and member names into file names. Explorer wires the handler to a scripted file dialog, scripted
 * message boxes and an in-memory member list. Every save test follows the same order: Initialize
 * opens the archive, Show fills the list, a row is selected, the dialog's answer is scripted, and
 * then SaveAs runs. An imploded member can be saved as a ZIP wrapper, as its raw stream or
 * decoded; a stored member is saved as its bytes. Other tests check the saved bytes against the
 * archive and against fixture files.
 */
#include "archive/pak_file.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "archive/implode.h"
#include "archive/pak_writer.h"
#include "archive/zip_wrapper.h"
#include "core/little_endian.h"
#include "testsupport/fixtures.h"
#include "testsupport/port_fakes.h"
#include "testsupport/temp_dir.h"

namespace zen::archive {
namespace {

namespace fs = std::filesystem;
using core::readU32le;
using testsupport::Bytes;
using testsupport::readFile;
using testsupport::readText;
using testsupport::TempDir;
using testsupport::writeFile;
using testsupport::writeText;

// The single filter the save dialog offers for a stored member.
constexpr const char* kStoredFilter = "All Files (*.*)|*.*";
// The filters for an imploded member. The tests use index 1 for the ZIP wrapper, 2 for the raw
// stream and 3 for the decoded member.
constexpr const char* kImplodedFilter = "Zip File (*.zip)|*.zip|PKWare DCL Imploding|*.*|All Files (*.*)|*.*";

// The number right-aligned in 16 columns, written out independently of the handler.
std::string padded(long long n) {
  // Assumes at most 16 digits, which any 32-bit value meets: INT32_MIN takes 11 characters and
  // gets 5 spaces.
  const std::string digits = std::to_string(n);
  return std::string(16 - digits.size(), ' ') + digits;
}

Bytes slice(const Bytes& bytes, std::size_t offset, std::size_t size) {
  // No bounds check: the caller keeps offset + size within the bytes.
  return Bytes(bytes.begin() + static_cast<long>(offset), bytes.begin() + static_cast<long>(offset + size));
}

// A handler with scripted ports, its member list and a folder for outputs.
struct Explorer {
  testsupport::ScriptedFileDialog dialog;
  testsupport::ScriptedMessageBoxes messages;
  testsupport::MemoryMemberList list;
  // The third service is left null; the handler only gets the dialog and the message boxes.
  CPAKFile pak{core::HandlerServices{&dialog, &messages, nullptr}};
  TempDir out;

  // The list is passed in so that later Show calls fill it and later SaveAs calls read its
  // selection from it.
  bool open(const fs::path& archive) { return pak.Initialize(archive.string(), nullptr, &list); }
  // The first displayed row with that text, or -1 if there is none.
  int rowNamed(const std::string& name) const {
    for (int i = 0; i < list.count(); ++i)
      if (list.row(i).text == name) return i;
    return -1;
  }
  // Selects the member as a click on its row would (the list is not sorted).
  void select(const std::string& name) { list.selectDisplayed(rowNamed(name)); }
};

// The archive of the format's worked example: a.btm stored (1000 bytes at
// offset 100), b.msh imploded (500 packed, 1800 original), c stored and empty.
Bytes exampleArchive() {
  // The layout is a 20-byte header and 16 + name bytes per entry: 20 + 21 + 21 + 17 = 79, padded
  // with zeros to 100. a.btm then fills 100..1099 and b.msh fills 1100..1599. c points at 1600,
  // the end of the file, with no data.
  Bytes pak;
  appendPakHeader(pak, 3);
  appendPakEntry(pak, "a.btm", 100, 1000, 1000);
  appendPakEntry(pak, "b.msh", 1100, 500, 1800);
  appendPakEntry(pak, "c", 1600, 0, 0);
  pak.resize(100, 0);
  for (int i = 0; i < 1000; ++i) pak.push_back(static_cast<std::uint8_t>(i * 7));
  for (int i = 0; i < 500; ++i) pak.push_back(static_cast<std::uint8_t>(0xA0 ^ i));
  return pak;
}

TEST(SizeColumnText, RightAlignedInSixteenColumns) {
  EXPECT_EQ(sizeColumnText(1234), "            1234");
  EXPECT_EQ(sizeColumnText(0), "               0");
  EXPECT_EQ(sizeColumnText(-5), "              -5");
  EXPECT_EQ(sizeColumnText(INT32_MIN), "     -2147483648");
  // Each formatted value parses back to itself, including both 32-bit extremes.
  for (std::int32_t n : {0, 1, 1234, -5, INT32_MAX, INT32_MIN}) EXPECT_EQ(parseSizeColumnText(sizeColumnText(n)), n);
}

TEST(SizeColumnText, OnlyNumbersWithinThirtyTwoBitsParse) {
  // Leading spaces are accepted, as the round trip above shows, but an empty or blank text, a
  // sign, inner or trailing spaces, hex, and anything past INT32_MAX are not.
  for (const char* text : {"", "      ", "12a", "+5", " 1 2", "0x10", "2147483648", "99999999999999999999", "1 "})
    EXPECT_EQ(parseSizeColumnText(text), std::nullopt) << '"' << text << '"';
  EXPECT_EQ(parseSizeColumnText("7"), 7);
}

TEST(ProposedFileName, IsAPlainFileNameWhateverTheMemberIsCalled) {
  // The proposal is the last part after '/' or '\', and an embedded NUL ends the name. A result of
  // "..", or nothing at all, gives an empty proposal.
  const std::pair<std::string, std::string> cases[] = {
      {"rose.btm", "rose.btm"},         {"dir/x.btm", "x.btm"},  {"..\\..\\evil.btm", "evil.btm"},
      {"../up/x", "x"},                 {std::string("a\0/b", 4), "a"}, {"..", ""},
      {"sub/..", ""},                   {"dir/", ""},            {"NOEXT", "NOEXT"}};
  for (const auto& [name, proposal] : cases) EXPECT_EQ(proposedFileName(name), proposal) << name;
}

TEST(PakFile, ListsTheSampleArchiveInOneStep) {
  Explorer e;
  ASSERT_TRUE(e.open(testsupport::fixture("game/sample.pak")));
  EXPECT_EQ(e.pak.Information(), "DCL Imploding Packed File");
  // No picture dimensions: the handler reports -1 for both.
  EXPECT_EQ(e.pak.Width(), -1);
  EXPECT_EQ(e.pak.Height(), -1);
  EXPECT_TRUE(e.pak.Show(nullptr));
  // The whole listing goes into the list in one add call.
  EXPECT_EQ(e.list.addCalls, 1);

  struct Expected {
    const char* name;
    std::int32_t offset, packed, original;
    const char* extension;
  };
  // The tag is the member's offset, so alias.btm repeats rose.btm's offset and sizes. empty.dat
  // and NOEXT start at the same offset because empty.dat has no data.
  const Expected expected[] = {
      {"rose.btm", 228, 9624, 9624, "btm"},     {"rose.plt", 9852, 2772, 3128, "plt"},
      {"cube.msh", 12624, 223, 512, "msh"},     {"readme.txt", 12847, 891, 1499, "txt"},
      {"empty.dat", 13738, 0, 0, "dat"},        {"NOEXT", 13738, 100, 100, ""},
      {"speech.sfx", 13838, 17955, 21348, "sfx"}, {"alias.btm", 228, 9624, 9624, "btm"}};
  ASSERT_EQ(e.list.count(), 8);
  std::ifstream listing(testsupport::fixture("game/sample.pak.list.txt"));
  for (int i = 0; i < 8; ++i) {
    const core::MemberRow& row = e.list.row(i);
    const Expected& x = expected[i];
    EXPECT_EQ(row.text, x.name);
    EXPECT_EQ(row.tag, x.offset) << x.name;
    EXPECT_EQ(row.subItems[0], padded(x.packed)) << x.name;
    EXPECT_EQ(row.subItems[1], padded(x.original)) << x.name;
    EXPECT_EQ(row.subItems[2], x.extension) << x.name;
    // The original size is the size of the member as it comes out.
    EXPECT_EQ(fs::file_size(testsupport::fixture(std::string("game/sample.pak.d/") + x.name)),
              static_cast<std::uintmax_t>(x.original));
    std::string listed;
    listing >> listed;
    EXPECT_EQ(row.text, listed) << "the console tool lists the same names in the same order";
  }
  // A zero size is still padded to 16 columns.
  EXPECT_EQ(e.list.row(4).subItems[0], "               0");
}

TEST(PakFile, ListingStaysOnceShownKeepingTheSortOrder) {
  Explorer e;
  ASSERT_TRUE(e.open(testsupport::fixture("game/sample.pak")));
  e.pak.Show(nullptr);
  e.list.setSortState({0, core::SortOrder::Descending});
  EXPECT_TRUE(e.pak.Show(nullptr));
  // A second Show adds nothing and leaves the user's sort order alone.
  EXPECT_EQ(e.list.addCalls, 1);
  EXPECT_EQ(e.list.count(), 8);
  EXPECT_EQ(e.list.sortState(), (core::SortState{0, core::SortOrder::Descending}));
}

TEST(PakFile, ExampleArchiveRowsAndSaveForms) {
  TempDir dir;
  const Bytes pak = exampleArchive();
  writeFile(dir / "x.pak", pak);
  Explorer e;
  // These earlier settings show which dialog fields the handler overwrites for each save and which
  // one (the title) it keeps.
  e.dialog.settings.title = "Earlier title";
  e.dialog.settings.defaultExtension = "bmp";
  e.dialog.settings.flags = core::dialog_flag::kFileMustExist;
  ASSERT_TRUE(e.open(dir / "x.pak"));
  e.pak.Show(nullptr);
  ASSERT_EQ(e.list.count(), 3);
  // c's row has its offset 1600 as the tag and an empty extension.
  EXPECT_EQ(e.list.row(2), (core::MemberRow{"c", {padded(0), padded(0), ""}, 1600}));

  // The stored member: one filter, its bytes unchanged.
  e.select("a.btm");
  // No filter index is given here; with a single filter there is nothing to choose.
  e.dialog.choose((e.out / "a.btm").string());
  EXPECT_TRUE(e.pak.SaveAs());
  EXPECT_EQ(readFile(e.out / "a.btm"), slice(pak, 100, 1000));

  // The imploded member: a ZIP wrapper around its 500 bytes, or the bytes alone.
  e.select("b.msh");
  // Scripted answers queue up: the first SaveAs takes the ZIP choice, the second the raw one.
  e.dialog.choose((e.out / "b.zip").string(), 1);
  e.dialog.choose((e.out / "b.imp").string(), 2);
  EXPECT_TRUE(e.pak.SaveAs());
  EXPECT_TRUE(e.pak.SaveAs());
  const Bytes zip = readFile(e.out / "b.zip");
  ASSERT_EQ(zip.size(), 608u);
  // The ZIP local header carries the member's name at 30, the packed size 500 at 18 and the
  // original size 1800 at 22. The stream bytes follow the name unchanged.
  EXPECT_EQ(std::string(zip.begin() + 30, zip.begin() + 35), "b.msh");
  EXPECT_EQ(slice(zip, 35, 500), slice(pak, 1100, 500));
  EXPECT_EQ(readU32le(&zip[18]), 500u);
  EXPECT_EQ(readU32le(&zip[22]), 1800u);
  EXPECT_EQ(readFile(e.out / "b.imp"), slice(pak, 1100, 500));

  ASSERT_EQ(e.dialog.shown.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const core::FileDialogSettings& s = e.dialog.shown[i];
    EXPECT_EQ(s.filter, i == 0 ? kStoredFilter : kImplodedFilter);
    // The dialog opens on filter 1 whichever filter was picked the last time.
    EXPECT_EQ(s.filterIndex, 1);
    EXPECT_EQ(s.fileName, i == 0 ? "a.btm" : "b.msh");
    EXPECT_EQ(s.defaultExtension, "");
    EXPECT_EQ(s.flags, core::dialog_flag::kPathMustExist);
    EXPECT_EQ(s.title, "Earlier title") << "the dialog keeps the title it was last given";
  }
  EXPECT_TRUE(e.messages.questions.empty());
  EXPECT_TRUE(e.messages.messages.empty());
}

TEST(PakFile, SavesCubeInEachFormWithScriptedAnswers) {
  const fs::path archive = testsupport::fixture("game/sample.pak");
  const Bytes pak = readFile(archive);
  const Bytes stream = slice(pak, 12624, 223);
  const Bytes cube = readFile(testsupport::fixture("game/sample.pak.d/cube.msh"));
  Explorer e;
  ASSERT_TRUE(e.open(archive));
  e.pak.Show(nullptr);
  e.select("cube.msh");
  const fs::path target = e.out / "cube.zip";

  // A cancelled dialog writes nothing and asks nothing.
  e.dialog.cancel();
  EXPECT_FALSE(e.pak.SaveAs());
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(e.messages.questions.empty());

  e.dialog.choose(target.string(), 1);
  EXPECT_TRUE(e.pak.SaveAs());
  const Bytes zip = readFile(target);
  ASSERT_EQ(zip.size(), 98u + 2 * 8 + 223);
  EXPECT_EQ(slice(zip, 38, 223), stream);
  // The wrapper's CRC is that of the decoded member, here the fixture cube.msh, not of the stored
  // stream.
  const auto crc = static_cast<std::uint32_t>(crc32(0, cube.data(), static_cast<uInt>(cube.size())));
  EXPECT_EQ(readU32le(&zip[14]), crc) << "the CRC of the member as it comes out";
  // The same bytes the extraction script window writes for the member.
  ASSERT_TRUE(ExtractMember(e.out.path().string() + "/", archive.string(), "cube.msh", 223, 512, 12624));
  EXPECT_EQ(readFile(e.out / "cube.msh.zip"), zip);

  // Over an existing file: "No" keeps it, "Yes" replaces it.
  e.dialog.choose(target.string(), 2);
  // The existing-file question is answered "No", so SaveAs fails and the earlier wrapper stays.
  e.messages.answers = {false};
  EXPECT_FALSE(e.pak.SaveAs());
  EXPECT_EQ(readFile(target), zip);
  e.dialog.choose(target.string(), 2);
  e.messages.answers = {true};
  // With "Yes" the file is replaced by the raw stream, filter 2.
  EXPECT_TRUE(e.pak.SaveAs());
  EXPECT_EQ(readFile(target), stream);
  // Both attempts asked the same question under the handler's title.
  EXPECT_EQ(e.messages.questions,
            std::vector<std::string>(2, target.string() + " already exist.\r\nDo you want to replace it?"));
  EXPECT_EQ(e.messages.questionTitles, std::vector<std::string>(2, core::kHandlerMessageTitle));

  // A stored member comes out as it is.
  e.select("rose.btm");
  e.dialog.choose((e.out / "rose.btm").string());
  EXPECT_TRUE(e.pak.SaveAs());
  EXPECT_EQ(e.dialog.shown.back().filter, kStoredFilter);
  EXPECT_EQ(readFile(e.out / "rose.btm"), readFile(testsupport::fixture("game/sample.pak.d/rose.btm")));
}

// The third form of an imploded member is the member itself, as arcex -e
// writes it; a member that does not decode cleanly writes nothing and says why.
TEST(PakFile, SavesImplodedMembersDecoded) {
  Explorer e;
  ASSERT_TRUE(e.open(testsupport::fixture("game/sample.pak")));
  e.pak.Show(nullptr);
  int imploded = 0;
  for (int i = 0; i < e.list.count(); ++i) {
    const core::MemberRow& row = e.list.row(i);
    // Rows whose packed and original texts match are taken as stored and skipped; the others are
    // imploded.
    if (row.subItems[0] == row.subItems[1]) continue;
    ++imploded;
    e.list.selectDisplayed(i);
    const fs::path target = e.out / (row.text + ".decoded");
    e.dialog.choose(target.string(), 3);
    EXPECT_TRUE(e.pak.SaveAs()) << row.text;
    EXPECT_EQ(e.dialog.shown.back().filter, kImplodedFilter);
    EXPECT_EQ(readFile(target), readFile(testsupport::fixture("game/sample.pak.d/" + row.text))) << row.text;
  }
  // The sample must hold at least three imploded members, or the loop proves little.
  EXPECT_GE(imploded, 3);
  EXPECT_TRUE(e.messages.messages.empty());

  // A stream whose header is broken, and one that decodes to more than its entry says.
  Bytes text(4000, 'z');
  Bytes stream = implode(text, 4096);
  Bytes broken = stream;
  // The stream's second header byte is set to 9; the decoder must report it rather than produce
  // output.
  broken[1] = 9;
  // longer.txt's entry claims 100 bytes while its stream decodes to 4000, so decoding must stop
  // with an error.
  const Bytes pak = buildPak({{"broken.txt", broken, 4000}, {"longer.txt", stream, 100}});
  writeFile(e.out / "bad.pak", pak);
  Explorer bad;
  ASSERT_TRUE(bad.open(e.out / "bad.pak"));
  bad.pak.Show(nullptr);
  const std::pair<const char*, const char*> cases[] = {{"broken.txt", "Error: Bad second header byte."},
                                                       {"longer.txt", "It decodes to more than the 100 bytes"}};
  for (const auto& [member, words] : cases) {
    bad.select(member);
    const fs::path target = bad.out / member;
    bad.dialog.choose(target.string(), 3);
    // A failed decode writes no partial file and reports why in a message.
    EXPECT_FALSE(bad.pak.SaveAs()) << member;
    EXPECT_FALSE(fs::exists(target)) << member;
    ASSERT_FALSE(bad.messages.messages.empty()) << member;
    EXPECT_NE(bad.messages.messages.back().text.find(words), std::string::npos) << bad.messages.messages.back().text;
  }
  // Neither failure left any file behind.
  EXPECT_TRUE(fs::is_empty(bad.out.path()));
}

TEST(PakFile, ASelectionMadeAfterSortingSavesThatMember) {
  Explorer e;
  ASSERT_TRUE(e.open(testsupport::fixture("game/sample.pak")));
  e.pak.Show(nullptr);

  struct Case {
    core::SortState sort;
    int position;        // where the user clicks in that order
    const char* member;  // the member shown there
    int filterIndex;
  };
  // Upper case sorts first; the size texts sort as numbers.
  const Case cases[] = {{{0, core::SortOrder::Ascending}, 0, "NOEXT", 1},
                        {{0, core::SortOrder::Ascending}, 1, "alias.btm", 1},
                        {{1, core::SortOrder::Descending}, 0, "speech.sfx", 2}};
  const Bytes pak = readFile(testsupport::fixture("game/sample.pak"));
  for (const Case& c : cases) {
    e.list.setSortState(c.sort);
    // Selection is by displayed position, so the handler must map it back to the member through
    // the sorted order.
    e.list.selectDisplayed(c.position);
    const fs::path target = e.out / (std::string(c.member) + ".out");
    e.dialog.choose(target.string(), c.filterIndex);
    EXPECT_TRUE(e.pak.SaveAs()) << c.member;
    EXPECT_EQ(e.dialog.shown.back().fileName, c.member);
    if (c.filterIndex == 2) {  // the raw stream of an imploded member
      // Raw stream of speech.sfx: its 17955 bytes at offset 13838.
      EXPECT_EQ(readFile(target), slice(pak, 13838, 17955));
    } else {
      EXPECT_EQ(readFile(target), readFile(testsupport::fixture(std::string("game/sample.pak.d/") + c.member)));
    }
  }
}

TEST(PakFile, RowsThatNameNoMemberOfTheArchiveSaveNothing) {
  struct Case {
    const char* what;
    void (*change)(core::MemberRow&);
  };
  // Each case alters a copy of rose.btm's row so that it no longer matches any directory entry by
  // name, offset or sizes. The handler must refuse before showing the dialog.
  const Case cases[] = {
      {"negative size", [](core::MemberRow& r) { r.subItems[0] = r.subItems[1] = padded(-1); }},
      {"absurd size", [](core::MemberRow& r) { r.subItems[0] = r.subItems[1] = "99999999999999999999"; }},
      {"not a number", [](core::MemberRow& r) { r.subItems[0] = "lots"; }},
      {"sizes of no entry", [](core::MemberRow& r) { r.subItems[0] = r.subItems[1] = padded(9000); }},
      {"another offset", [](core::MemberRow& r) { r.tag += 1; }},
      {"another name", [](core::MemberRow& r) { r.text = "../rose.btm"; }},
  };
  for (const Case& c : cases) {
    Explorer e;
    ASSERT_TRUE(e.open(testsupport::fixture("game/sample.pak")));
    e.pak.Show(nullptr);
    core::MemberRow row = e.list.row(0);  // rose.btm
    c.change(row);
    // The altered row is added at the end and selected, and the real rows stay.
    e.list.add(row);
    e.list.selectDisplayed(e.list.count() - 1);
    e.dialog.choose((e.out / "saved").string());
    EXPECT_FALSE(e.pak.SaveAs()) << c.what;
    EXPECT_TRUE(e.dialog.shown.empty()) << c.what;
    EXPECT_FALSE(fs::exists(e.out / "saved")) << c.what;
  }
}

TEST(PakFile, NoSelectionOrNoListingSavesNothing) {
  Explorer e;
  ASSERT_TRUE(e.open(testsupport::fixture("game/sample.pak")));
  e.dialog.choose((e.out / "saved").string());
  // Before Show there is no listing to select from, so nothing is saved even though a dialog
  // answer is queued.
  EXPECT_FALSE(e.pak.SaveAs()) << "before Show";
  e.pak.Show(nullptr);
  EXPECT_FALSE(e.pak.SaveAs()) << "nothing selected";
  EXPECT_TRUE(e.dialog.shown.empty());
  EXPECT_TRUE(e.messages.questions.empty() && e.messages.messages.empty());
  EXPECT_TRUE(fs::is_empty(e.out.path()));
}

TEST(PakFile, UnreadableMemberDataLeavesTheOldFile) {
  TempDir dir;
  Bytes pak = exampleArchive();
  writeFile(dir / "x.pak", pak);
  Explorer e;
  ASSERT_TRUE(e.open(dir / "x.pak"));
  e.pak.Show(nullptr);
  // The archive loses the end of b.msh's data after it was listed.
  pak.resize(1300);
  writeFile(dir / "x.pak", pak);
  writeText(e.out / "old", "old");
  e.select("b.msh");
  e.dialog.choose((e.out / "old").string(), 2);
  e.messages.answers = {true};
  EXPECT_FALSE(e.pak.SaveAs());
  EXPECT_EQ(readText(e.out / "old"), "old");
  // The member is read before the dialog opens, so a short read ends the save with no question and
  // no write.
  EXPECT_TRUE(e.dialog.shown.empty()) << "nothing is asked for a member that cannot be read";
}

TEST(PakFile, AFailedWriteLeavesTheOldFileAndSaysSo) {
  TempDir dir;
  writeFile(dir / "x.pak", exampleArchive());
  Explorer e;
  ASSERT_TRUE(e.open(dir / "x.pak"));
  e.pak.Show(nullptr);
  e.select("a.btm");

  fs::create_directory(e.out / "folder");
  writeText(e.out / "folder" / "inside", "kept");
  // The chosen target is a folder, so the write fails after "Yes". The folder's contents stay, and
  // a critical message names the path.
  e.dialog.choose((e.out / "folder").string());
  e.messages.answers = {true};
  EXPECT_FALSE(e.pak.SaveAs());
  EXPECT_EQ(readText(e.out / "folder" / "inside"), "kept");
  ASSERT_EQ(e.messages.messages.size(), 1u);
  EXPECT_EQ(e.messages.messages[0].icon, core::MessageIcon::Critical);
  EXPECT_NE(e.messages.messages[0].text.find((e.out / "folder").string()), std::string::npos);

  // A read-only folder is tested only for a non-root user, since root would write into it anyway.
  if (::geteuid() != 0) {  // root writes into read-only folders
    fs::create_directory(e.out / "ro");
    writeText(e.out / "ro" / "a.btm", "old");
    fs::permissions(e.out / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    e.dialog.choose((e.out / "ro" / "a.btm").string());
    e.messages.answers = {true};
    EXPECT_FALSE(e.pak.SaveAs());
    fs::permissions(e.out / "ro", fs::perms::owner_all);
    EXPECT_EQ(readText(e.out / "ro" / "a.btm"), "old");
    EXPECT_EQ(e.messages.messages.size(), 2u);
  }
}

TEST(PakFile, AMemberNeverReplacesItsArchive) {
  TempDir dir;
  const Bytes pak = exampleArchive();
  writeFile(dir / "x.pak", pak);
  Explorer e;
  ASSERT_TRUE(e.open(dir / "x.pak"));
  e.pak.Show(nullptr);
  e.select("a.btm");
  // The target is the archive the member is read from; even after "Yes" it must stay unchanged.
  e.dialog.choose((dir / "x.pak").string());
  e.messages.answers = {true};
  EXPECT_FALSE(e.pak.SaveAs());
  EXPECT_EQ(readFile(dir / "x.pak"), pak);
}

TEST(PakFile, MemberNamesWithSeparatorsProposeAPlainNameAndKeepTheirOwnInTheWrapper) {
  TempDir dir;
  Bytes pak;
  const std::string name = "..\\sub/evil.msh";
  appendPakHeader(pak, 1);
  // Data starts right after the directory: 20 + 16 + the name's length. The 4 bytes claim 9
  // original bytes, so the member counts as imploded.
  appendPakEntry(pak, name, 20 + 16 + static_cast<std::uint32_t>(name.size()), 4, 9);
  pak.insert(pak.end(), {1, 2, 3, 4});
  writeFile(dir / "x.pak", pak);
  Explorer e;
  ASSERT_TRUE(e.open(dir / "x.pak"));
  e.pak.Show(nullptr);
  e.list.selectDisplayed(0);
  e.dialog.choose((e.out / "w.zip").string(), 1);
  EXPECT_TRUE(e.pak.SaveAs());
  // The dialog proposes only the last part of the name.
  EXPECT_EQ(e.dialog.shown[0].fileName, "evil.msh");
  const Bytes zip = readFile(e.out / "w.zip");
  // The wrapper keeps the member's full name, separators and all.
  EXPECT_EQ(std::string(zip.begin() + 30, zip.begin() + 30 + static_cast<long>(name.size())), name);
  // Only w.zip was created; the name's separators made no folders or paths.
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(e.out.path()), {}),
            std::vector<fs::path>{e.out / "w.zip"});
}

TEST(PakFile, InitializeRefusesWhatIsNoWholePakHeader) {
  TempDir dir;
  Bytes wrongClass;
  appendPakHeader(wrongClass, 0);
  // Flipping a bit of byte 4 leaves the 20-byte length but breaks the class check.
  wrongClass[4] ^= 1;
  Bytes shortHeader;
  appendPakHeader(shortHeader, 0);
  shortHeader.pop_back();
  writeFile(dir / "wrong-class", wrongClass);
  writeFile(dir / "short", shortHeader);
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

  // A wrong class, a header one byte short, a folder, a FIFO and a missing path all fail
  // Initialize. Each leaves no information and no rows.
  for (const char* name : {"wrong-class", "short", "folder", "fifo", "missing"}) {
    Explorer e;
    EXPECT_FALSE(e.open(dir / name)) << name;
    EXPECT_EQ(e.pak.Information(), "") << name;
    e.pak.Show(nullptr);
    EXPECT_EQ(e.list.count(), 0) << name;
  }
}

TEST(PakFile, ATruncatedDirectoryKeepsItsRowsAndIsReadAgain) {
  TempDir dir;
  const Bytes full = exampleArchive();
  // 20 + 21 + 21 + 2 = 64 bytes: a.btm and b.msh are whole, and c's entry starts at 62 but is cut
  // 2 bytes into its 4-byte name length.
  writeFile(dir / "x.pak", Bytes(full.begin(), full.begin() + 20 + 21 + 21 + 2));  // inside c's name length
  Explorer e;
  ASSERT_TRUE(e.open(dir / "x.pak"));
  // Show returns false for a truncated directory, yet lists the entries it read in full.
  EXPECT_FALSE(e.pak.Show(nullptr));
  ASSERT_EQ(e.list.count(), 2);
  EXPECT_EQ(e.list.row(1).text, "b.msh");

  writeFile(dir / "x.pak", full);  // in place: the handler's open file grows
  EXPECT_TRUE(e.pak.Show(nullptr));
  // The second Show reads the grown file again and replaces the rows, so there are 3 rows rather
  // than 5, from a second add call.
  EXPECT_EQ(e.list.count(), 3);
  EXPECT_EQ(e.list.addCalls, 2);
}

TEST(PakFile, EmptyAndNegativeEntryCountsListNothing) {
  TempDir dir;
  // 0x80000000 is negative as a signed 32-bit count; like zero, it lists nothing.
  for (std::uint32_t count : {0u, 0x80000000u}) {
    Bytes pak;
    appendPakHeader(pak, count);
    // The entry after the header must not be listed for either count.
    appendPakEntry(pak, "a", 37, 0, 0);  // an entry that a negative count must not list
    writeFile(dir / "x.pak", pak);
    Explorer e;
    ASSERT_TRUE(e.open(dir / "x.pak"));
    EXPECT_TRUE(e.pak.Show(nullptr)) << count;
    EXPECT_EQ(e.list.count(), 0) << count;
  }
}

// A member never replaces the archive it is read from, and the user is told
// why, as for any other save that cannot be written.
TEST(PakFile, SavingAMemberOntoItsOwnArchiveIsRefusedWithAReason) {
  Explorer e;
  const fs::path archive = e.out / "own.pak";
  writeFile(archive, exampleArchive());
  ASSERT_TRUE(e.open(archive));
  e.pak.Show(nullptr);
  e.select("a.btm");
  e.dialog.choose(archive.string());
  EXPECT_FALSE(e.pak.SaveAs());
  EXPECT_EQ(readFile(archive), exampleArchive());
  // Saving onto the archive is refused without asking to replace the existing file.
  EXPECT_TRUE(e.messages.questions.empty());
  ASSERT_EQ(e.messages.messages.size(), 1u);
  // The refusal gives the path and the reason, in a critical message under the handler's title.
  EXPECT_EQ(e.messages.messages[0].text, "Cannot write " + archive.string() + ": it is the archive the member is read from");
  EXPECT_EQ(e.messages.messages[0].title, core::kHandlerMessageTitle);
  EXPECT_EQ(e.messages.messages[0].icon, core::MessageIcon::Critical);
}

}  // namespace
}  // namespace zen::archive
