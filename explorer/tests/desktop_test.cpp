// The explorer as a desktop program: what a screen reader reads, captions
// that fit the font in use, where the window opens, and where file dialogs
// start.

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTextDocument>
#include <QToolButton>
#include <QtMath>

#include "explorer/frm_opt.h"
#include "explorer/frm_script.h"
#include "explorer/window_placement.h"
#include "explorer/tests/demo_window.h"

namespace zen::explorer {
namespace {

// What a screen reader reads as the name of `widget`.
QString spokenName(QWidget* widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  return accessible ? accessible->text(QAccessible::Name) : QString();
}

// ---- screen readers

TEST_F(Window, AScreenReaderReadsWhatTheLabelsAndStatusPanelsShow) {
  const QImage small(200, 150, QImage::Format_RGB32);
  ASSERT_TRUE(small.save(qpath(demo / "pictures" / "small.bmp"), "BMP"));
  openFolder("pictures");
  ASSERT_TRUE(click("small.bmp"));
  EXPECT_TRUE(spokenName(window->statusPanel(1)).contains("200x150")) << spokenName(window->statusPanel(1)).toStdString();
  EXPECT_EQ(spokenName(window->statusPanel(2)), "bmp");
  EXPECT_TRUE(spokenName(window->lInfo()).contains("Version 0.97"));
  // What each panel is for is still told, beside what it shows.
  QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(window->statusPanel(1));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->text(QAccessible::Description), "File kind");

  // The report pane's text is read through its text interface.
  QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(window->tReport());
  ASSERT_NE(pane, nullptr);
  ASSERT_NE(pane->textInterface(), nullptr);
  EXPECT_TRUE(pane->textInterface()->text(0, pane->textInterface()->characterCount()).startsWith("42 4D "));

  // Another file: the reader hears the new text.
  openFolder("zn");
  ASSERT_TRUE(click("world.pak"));
  EXPECT_EQ(spokenName(window->statusPanel(1)), "DCL Imploding Packed File");
}

// Every button of both toolbars has a name, the overflow button that shows
// when the window is narrow included, and the title is read as words, not
// with the line break it is drawn with.
TEST_F(Window, AScreenReaderHasANameForEveryButtonAndReadsTheTitleAsWords) {
  for (const char* toolbar : {"oToolbar", "oFolderTbar"}) {
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(window->findChild<QWidget*>(toolbar));
    ASSERT_NE(bar, nullptr) << toolbar;
    int buttons = 0;
    for (int i = 0; i < bar->childCount(); ++i) {
      QAccessibleInterface* item = bar->child(i);
      if (!qobject_cast<QAbstractButton*>(item->object())) continue;
      ++buttons;
      EXPECT_FALSE(item->text(QAccessible::Name).isEmpty())
          << toolbar << " item " << i << " (" << item->object()->metaObject()->className() << ")";
    }
    EXPECT_GE(buttons, 4) << toolbar;
  }
  EXPECT_EQ(spokenName(window->lInfo()).toStdString(), "Zenthar Ripper by Tessary, Version 0.97");
}

// ---- captions

// The caption of `w` fits the part of it that `form` shows, in its own font.
::testing::AssertionResult captionFits(QWidget* w, QWidget* form) {
  const QFontMetrics metrics(w->font());
  const int shown = std::min(w->width(), form->width() - w->mapTo(form, QPoint(0, 0)).x());
  int need = 0, room = shown;
  if (auto* label = qobject_cast<QLabel*>(w)) {
    for (const QString& line : label->text().split(QRegularExpression("\r?\n")))
      need = std::max(need, metrics.horizontalAdvance(line));
    room = shown - (w->width() - label->contentsRect().width()) - 2 * label->margin();
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    need = metrics.horizontalAdvance(button->text().remove('&'));
    if (qobject_cast<QRadioButton*>(w))
      need += w->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
              w->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
  }
  if (need <= room) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << w->objectName().toStdString() << " \"" << w->property("text").toString().toStdString()
                                       << "\" needs " << need << " pixels and has " << room;
}

// Every caption of `form` fits the part of its control the form shows, and
// no label runs into the field it names.
void expectCaptionsFit(QWidget* form) {
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w)) continue;
    if (qobject_cast<QToolButton*>(w)) continue;  // toolbar buttons show icons, their texts are tooltips
    if (w->parent() && qobject_cast<QStatusBar*>(w->parentWidget())) continue;  // panels show what they are given
    if (w->property("text").toString().isEmpty()) continue;
    EXPECT_TRUE(captionFits(w, form));
    // (A hidden bar, such as the member list's filter before an archive is
    // shown, has not been laid out yet.)
    if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy() && label->isVisibleTo(form)) {
      EXPECT_LE(label->geometry().right(), label->buddy()->geometry().left()) << w->objectName().toStdString();
    }
  }
}

// A font far larger than the design's, whatever fonts the machine has.
class LargeFont : public Window {
 protected:
  void SetUp() override {
    saved = QApplication::font();
    QFont large = saved;
    large.setPointSize(saved.pointSize() > 0 ? saved.pointSize() * 2 : 20);
    QApplication::setFont(large);
    Window::SetUp();
  }
  void TearDown() override {
    Window::TearDown();
    QApplication::setFont(saved);
  }
  QFont saved;
};

TEST_F(LargeFont, CaptionsAreWidenedToTheirTextAndTheDesignStaysTheLeast) {
  expectCaptionsFit(window.get());
  // The report pane gave way to the title beside it.
  EXPECT_LE(window->lInfo()->geometry().right(), window->tReport()->geometry().left());

  SettingsStore store;
  frmOpt options(window->settings(), store, dialog, messages, window.get());
  expectCaptionsFit(&options);
  EXPECT_GE(options.width(), toPixels(4920));
  EXPECT_TRUE(captionFits(options.findChild<QPushButton*>("cmdValidate0"), &options));  // "&Cancel"

  openFolder("zn");
  ASSERT_TRUE(doubleClick("world.pak"));
  std::unique_ptr<frmScript> script = window->makeScriptWindow();
  expectCaptionsFit(script.get());
}

TEST_F(Window, CaptionsKeepTheirDesignRectanglesWhereTheTextFits) {
  SettingsStore store;
  frmOpt options(window->settings(), store, dialog, messages, window.get());
  // The design rectangles are the least: "Win 9.x" is 975 twips wide however small its text.
  EXPECT_GE(options.findChild<QRadioButton*>("optOS0")->width(), toPixels(975));
  EXPECT_GE(options.findChild<QPushButton*>("cmdValidate1")->width(), toPixels(975));
  EXPECT_GE(options.width(), toPixels(4920));
}

// ---- where the window opens

// The first start shows a whole dump line beside the page bar.
TEST_F(Window, TheFirstStartShowsAWholeDumpLine) {
  openFolder("zn");
  ASSERT_TRUE(click("valley.btm"));
  const QString line = report().section('\n', 0, 0);
  ASSERT_EQ(line.size(), 65);
  QPlainTextEdit* pane = window->tReport();
  const QRect text = pane->viewport()->geometry().translated(pane->pos());
  const int margin = qCeil(pane->document()->documentMargin());
  // The page bar lies over the pane's right edge.
  const int visibleRight = std::min(text.right(), window->oVScroll()->geometry().left() - 1);
  EXPECT_GE(visibleRight - text.left() + 1 - 2 * margin, QFontMetrics(pane->font()).horizontalAdvance(line));
}

TEST_F(Window, SizePositionAndMaximisedStateAreRestoredOnAScreenThatHoldsThem) {
  auto reopen = [&] {
    window->close();
    window = std::make_unique<frmMain>(frmMain::Options{qpath(dir.path() / "bin"), qpath(demo), &dialog, &messages});
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
  };
  const QRect place(120, 90, 900, 640);
  window->setGeometry(place);
  ASSERT_TRUE(reopen());
  EXPECT_EQ(window->normalGeometry(), place);
  EXPECT_FALSE(window->isMaximized());

  window->showMaximized();
  QCoreApplication::processEvents();
  ASSERT_TRUE(reopen());
  EXPECT_TRUE(window->isMaximized());
  window->showNormal();
  QCoreApplication::processEvents();
  EXPECT_EQ(window->normalGeometry(), place);

  // A place no screen holds any more: the window opens on the screen at a first start's size.
  {
    QSettings settings(QSettings::UserScope, "Tessary", "ZentharRipper");
    writePlacement(settings, {QRect(2500, 1500, 900, 640), false});
  }
  window = std::make_unique<frmMain>(frmMain::Options{qpath(dir.path() / "bin"), qpath(demo), &dialog, &messages});
  window->show();
  EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(window->geometry()));
}

TEST(WindowPlacement, IsRestoredOnlyOnAScreenThatHoldsItWhole) {
  const QRect left(0, 0, 1920, 1080), right(1920, 0, 1280, 1024);
  struct Case {
    QRect place;
    QList<QRect> screens;
    bool restored;
  };
  for (const Case& c : {Case{{100, 100, 800, 600}, {left}, true},
                        Case{{2000, 50, 800, 600}, {left, right}, true},   // on the second screen
                        Case{{2000, 50, 800, 600}, {left}, false},         // the second screen is gone
                        Case{{1500, 50, 800, 600}, {left, right}, false},  // across both: neither holds it
                        Case{{100, 900, 800, 600}, {left}, false}}) {      // the resolution dropped
    const WindowPlacement stored{c.place, true};
    EXPECT_EQ(placementOnScreens(stored, c.screens).has_value(), c.restored) << c.place.x() << "," << c.place.y();
  }
  EXPECT_FALSE(placementOnScreens(std::nullopt, {left}));
  // A first start: as wanted, within the screen, never below the design.
  EXPECT_EQ(firstStartSize({609, 522}, {900, 540}, {1920, 1080}), QSize(900, 540));
  EXPECT_EQ(firstStartSize({609, 522}, {900, 540}, {800, 600}), QSize(800, 540));
  EXPECT_EQ(firstStartSize({609, 522}, {900, 540}, {500, 400}), QSize(609, 522));
}

// ---- file dialogs

TEST_F(Window, FileDialogsStartInTheFolderTheExplorerShows) {
  openFolder("zn");
  ASSERT_TRUE(doubleClick("valley.btm"));
  window->toolbarButton(3)->trigger();  // cancelled
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].folder, (demo / "zn").string());
  openFolder("pictures");
  ASSERT_TRUE(doubleClick("valley.tga"));
  window->toolbarButton(3)->trigger();
  ASSERT_EQ(dialog.shown.size(), 2u);
  EXPECT_EQ(dialog.shown[1].folder, (demo / "pictures").string());
}

}  // namespace
}  // namespace zen::explorer
