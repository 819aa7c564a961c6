#pragma once
// The explorer window on a demo game folder made by mkdemo, driven as a user
// drives it, with the file dialog and the message boxes answered by the test.

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStyleHints>
#include <QTest>

#include "explorer/file_system_lists.h"
#include "explorer/frm_main.h"
#include "explorer/qt_member_list.h"
#include "testsupport/fixtures.h"
#include "testsupport/port_fakes.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace zen::explorer {

using testsupport::program;

inline QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings(QSettings::UserScope, "Tessary", "ZentharRipper").clear();
    demo = dir.path() / "demo";
    const auto made = testsupport::runProgram(program("mkdemo"), {demo.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    std::filesystem::create_directories(dir.path() / "bin");
    frmMain::Options options;
    options.programFolder = qpath(dir.path() / "bin");
    options.startFolder = qpath(demo);
    options.fileDialog = &dialog;
    options.messages = &messages;
    options.waveOut = waveOut;
    window = std::make_unique<frmMain>(options);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override { window.reset(); }

  void openFolder(const std::string& relative) { ASSERT_TRUE(window->oDir()->setPath(qpath(demo / relative))); }
  // Clicks the file as a user does; false when the list does not show it.
  bool click(const QString& name) {
    FileList* list = window->oFile();
    const auto found = list->findItems(name, Qt::MatchExactly);
    if (found.isEmpty()) return false;
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    return true;
  }
  bool doubleClick(const QString& name) {
    FileList* list = window->oFile();
    const auto found = list->findItems(name, Qt::MatchExactly);
    if (found.isEmpty()) return false;
    const QPoint at = list->visualItemRect(found.first()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    return true;
  }
  QString panel(int p) { return window->statusPanel(p)->text(); }
  bool saveOn() { return window->mnuSubFile().saveAs->isEnabled() && window->toolbarButton(3)->isEnabled(); }
  bool showOn() { return window->mnuSubFile().show->isEnabled() && window->toolbarButton(4)->isEnabled(); }
  bool arcexOn() { return window->mnuSubTools().arcex->isEnabled() && window->toolbarButton(2)->isEnabled(); }
  QString report() { return window->tReport()->toPlainText(); }
  // The names the member list shows, top to bottom.
  std::vector<std::string> shownMembers() {
    std::vector<std::string> names;
    for (int p = 0; p < window->oListView()->table().shownCount(); ++p)
      names.push_back(window->oListView()->displayedRow(p).text);
    return names;
  }
  void clickHeader(int column) {
    QHeaderView* header = window->oListView()->header();
    const int x = header->sectionViewportPosition(column - 1) + header->sectionSize(column - 1) / 2;
    // Spaced past the double-click interval: two clicks, not one double click.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, {x, header->height() / 2},
                      QGuiApplication::styleHints()->mouseDoubleClickInterval() + 10);
  }

  testsupport::TempDir dir;
  std::filesystem::path demo;
  testsupport::ScriptedFileDialog dialog;
  testsupport::ScriptedMessageBoxes messages;
  core::WaveOut* waveOut = nullptr;  // the sound server's device unless a test sets one
  std::unique_ptr<frmMain> window;
};

// One line of the dump of `bytes` as the report pane shows it: the first line
// starts with the file's first bytes in hexadecimal.
inline QString hexStart(const std::filesystem::path& file, int offset, int count) {
  const testsupport::Bytes bytes = testsupport::readFile(file);
  QString s;
  for (int i = offset; i < offset + count; ++i) s += QString("%1 ").arg(bytes[static_cast<std::size_t>(i)], 2, 16, QChar('0')).toUpper();
  return s;
}

}  // namespace zen::explorer
