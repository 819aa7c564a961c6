// The status bar says where the dump is, for files and members, and Go to
// offset shows the page holding the byte asked for with the byte marked.

#include <QPlainTextEdit>
#include <QSignalSpy>

#include "explorer/member_preview.h"
#include "explorer/tests/demo_window.h"

namespace zen::explorer {
namespace {

namespace fs = std::filesystem;

class DumpPlace : public Window {
 protected:
  void SetUp() override {
    Window::SetUp();
    testsupport::Bytes bytes(5000);
    // Byte i of big.bin holds i % 251, so the test can say which value sits at any offset without
    // reading the file back. For example, offset 0x1234 is 4660, and 4660 % 251 = 142, which is
    // 0x8E.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
    testsupport::writeFile(demo / "zn" / "big.bin", bytes);
    openFolder("zn");
  }
  // An empty string stands for a hidden panel, so a check on the text also fails when the panel is
  // not shown.
  QString place() { return window->dumpPositionPanel()->isVisible() ? window->dumpPositionPanel()->text() : QString(); }
  void goTo(const QString& offset) {
    // The offset question gets this answer instead of asking the user; Ctrl+G then runs Go to
    // offset.
    window->setOffsetQuestion([offset] { return offset; });
    QTest::keyClick(window.get(), Qt::Key_G, Qt::ControlModifier);
  }
  // The marked texts: the byte's two hex digits and its character.
  QStringList marks() {
    QStringList texts;
    for (const QTextEdit::ExtraSelection& mark : window->tReport()->extraSelections()) texts << mark.cursor.selectedText();
    return texts;
  }
};

TEST_F(DumpPlace, TheStatusBarFollowsThePagesAndGoToMarksTheByte) {
  ASSERT_TRUE(click("big.bin"));
  EXPECT_EQ(place(), QString::fromUtf8("0x00000000\u20130x000000FF of 5,000 bytes"));
  window->tReport()->setFocus();
  QTest::keyClick(window->tReport(), Qt::Key_PageDown);
  EXPECT_EQ(place(), QString::fromUtf8("0x00000100\u20130x000001FF of 5,000 bytes"));

  struct Step {
    QString asked;
    std::uint64_t marked;
  };
  // The steps run in order because the signed ones are relative to the mark before them. "+0x10"
  // from 0x1234 gives 0x1244, "-0x1244" takes that back to 0, and "end" is the last byte, 4999.
  for (const Step& step : {Step{"0x1234", 0x1234}, Step{"+0x10", 0x1244}, Step{"-0x1244", 0}, Step{"end", 4999},
                           Step{"300", 300}}) {
    goTo(step.asked);
    ASSERT_EQ(window->markedOffset(), step.marked) << step.asked.toStdString();
    // A page is 256 bytes, and the last page stops at the file's end. For 0x1244 (4676) the page
    // is 0x1200–0x12FF. For 4999 the page starts at 4864 (0x1300) and ends at min(5119, 4999),
    // which is 0x1387.
    const std::uint64_t page = step.marked / 256 * 256;
    EXPECT_EQ(place(), QString::asprintf("0x%08llX\u20130x%08llX of 5,000 bytes", static_cast<unsigned long long>(page),
                                         static_cast<unsigned long long>(std::min<std::uint64_t>(page + 255, 4999))))
        << step.asked.toStdString();
    const int byte = static_cast<int>(step.marked % 251);
    // Bytes up to 32, bytes from 0x80 to 0x9F and 0xAD are drawn as "."; for example, 0x8E at
    // 0x1234 shows as ".".
    const bool drawn = byte > 32 && !(byte >= 0x80 && byte <= 0x9F) && byte != 0xAD;
    const QString character = drawn ? QString(QChar(byte)) : QString(".");
    EXPECT_EQ(marks(), QStringList({QString::asprintf("%02X", byte), character})) << step.asked.toStdString();
  }
  EXPECT_TRUE(messages.messages.empty());

  // A byte past the end: the reason, and the dump stays where it was.
  goTo("0x2000");
  // The last mark was 300, which lies on the page 0x100–0x1FF, so that page stays.
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].text, "0x00002000 is past the end of the file (5,000 bytes)");
  EXPECT_EQ(window->markedOffset(), 300u);
  EXPECT_EQ(place(), QString::fromUtf8("0x00000100\u20130x000001FF of 5,000 bytes"));

  // Another file forgets the mark.
  ASSERT_TRUE(click("valley.btm"));
  EXPECT_FALSE(window->markedOffset());
  EXPECT_TRUE(marks().isEmpty());
  EXPECT_TRUE(place().startsWith(QString::fromUtf8("0x00000000\u20130x000000FF of "))) << place().toStdString();
}

TEST_F(DumpPlace, AMemberIsPlacedByItsDecodedBytes) {
  ASSERT_TRUE(doubleClick("world.pak"));
  QtMemberList* list = window->oListView();
  // The member is decoded after the selection changes, so the test waits for the decoded signal
  // before reading the size.
  QSignalSpy decoded(&window->memberPreview(), &MemberPreview::decoded);
  for (int i = 0; i < list->count(); ++i)
    if (list->row(i).text == "valley.btm") list->setCurrentRow(i);
  ASSERT_TRUE(decoded.wait(5000));
  const std::uint64_t size = window->memberPreview().current().size;
  // A size over 256 bytes means the member's dump runs past one page.
  ASSERT_GT(size, 256u);
  // The English locale groups digits with commas, matching the "5,000" form used for files.
  EXPECT_TRUE(place().endsWith(QString(" of %1 bytes").arg(QLocale(QLocale::English).toString(static_cast<qulonglong>(size)))))
      << place().toStdString();
  goTo("end");
  // "end" counts from the decoded member's size, not the archive's, so the mark is size − 1.
  EXPECT_EQ(window->markedOffset(), size - 1);
}

}  // namespace
}  // namespace zen::explorer
