/*
 * Builds and runs the viewer's main window. The constructor's create steps make actions, menus,
 * the toolbar with the animation controls, the status bar with the progress bar and mesh loader,
 * the folder pane, the render view and the dialogs. SetViewMode measures the client area in twips,
 * has layoutViewer place every control and applyRects apply the result, on first show, on resize
 * and after a divider drop. The folder pane lists model file names with their raw bytes kept
 * beside the shown text, and choosing one loads it with InitScene. m_loading marks a load in
 * progress. Dialogs come from Options when given, otherwise from the window's own Qt ones.
 */
#include "viewer/frm_main.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRubberBand>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "qtports/widget_setup.h"
#include "viewer/animation_controls.h"
#include "viewer/model_folder.h"
#include "viewer/qt_window_ports.h"
#include "viewer/render_view.h"

namespace zen::viewer {

using qtports::displayPath;
using qtports::named;
using qtports::place;

namespace {

// Design heights of the toolbar and the status bar, in twips.
constexpr int kToolbarHeight = 420;
// applyRects sizes the progress bar from this height, less 60 twips.
constexpr int kStatusBarHeight = 300;

// The toolbar's pictures, drawn: open, save, the three render modes, the
// two zooms, rotate and translate.
enum class Picture { Wireframe, Flat, Gouraud, ZoomIn, ZoomOut, Rotate, Translate };

// 16 by 16 on a transparent background, the toolbar's icon size. The two zooms share one lens;
// only ZoomIn adds the vertical stroke of its plus.
QIcon drawn(Picture what) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QPolygonF cubeFace({{2, 5}, {10, 5}, {10, 14}, {2, 14}});
  switch (what) {
    case Picture::Wireframe:
      p.setPen(QPen(Qt::darkBlue, 1));
      p.drawPolygon(cubeFace);
      p.drawLine(QPointF(2, 5), QPointF(6, 1));
      p.drawLine(QPointF(10, 5), QPointF(14, 1));
      p.drawLine(QPointF(6, 1), QPointF(14, 1));
      p.drawLine(QPointF(14, 1), QPointF(14, 10));
      p.drawLine(QPointF(10, 14), QPointF(14, 10));
      break;
    case Picture::Flat:
      p.setPen(Qt::black);
      p.setBrush(QColor(90, 120, 200));
      p.drawPolygon(cubeFace);
      p.setBrush(QColor(50, 70, 140));
      p.drawPolygon(QPolygonF({{10, 5}, {14, 1}, {14, 10}, {10, 14}}));
      break;
    case Picture::Gouraud: {
      QRadialGradient g(QPointF(6, 7), 9);
      g.setColorAt(0, Qt::white);
      g.setColorAt(1, QColor(40, 60, 150));
      p.setPen(Qt::NoPen);
      p.setBrush(g);
      p.drawEllipse(QRectF(1, 1, 14, 14));
      break;
    }
    case Picture::ZoomIn:
    case Picture::ZoomOut:
      p.setPen(QPen(Qt::black, 1.5));
      p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
      p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
      p.drawLine(QPointF(3.5, 6), QPointF(8.5, 6));
      if (what == Picture::ZoomIn) p.drawLine(QPointF(6, 3.5), QPointF(6, 8.5));
      break;
    case Picture::Rotate:
      p.setPen(QPen(Qt::darkGreen, 1.5));
      // Qt arc angles are in sixteenths of a degree: the arc starts at 30° and spans 280°, leaving
      // a gap for the arrowhead.
      p.drawArc(QRectF(2, 2, 12, 12), 30 * 16, 280 * 16);
      p.setBrush(Qt::darkGreen);
      p.drawPolygon(QPolygonF({{13, 1}, {14.5, 6}, {9.5, 5}}));
      break;
    case Picture::Translate:
      p.setPen(QPen(Qt::darkRed, 1.5));
      p.drawLine(QPointF(8, 1), QPointF(8, 15));
      p.drawLine(QPointF(1, 8), QPointF(15, 8));
      p.setBrush(Qt::darkRed);
      // One arrowhead at each of the cross's four ends.
      for (const QPolygonF& tip : {QPolygonF({{8, 0}, {5.5, 3}, {10.5, 3}}), QPolygonF({{8, 16}, {5.5, 13}, {10.5, 13}}),
                                   QPolygonF({{0, 8}, {3, 5.5}, {3, 10.5}}), QPolygonF({{16, 8}, {13, 5.5}, {13, 10.5}})})
        p.drawPolygon(tip);
      break;
  }
  return QIcon(pixmap);
}

// A folder path in one spelling: absolute, no "." or "..", no trailing
// separator (the root stays "/"), its bytes kept.
std::string cleanFolder(const std::string& path) {
  // If absolute fails, the path is used as given. lexically_normal folds "." and "..":
  // "/a/b/../c/" becomes "/a/c/", then the loop drops the slash to give "/a/c".
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  std::string clean = absolute.lexically_normal().native();
  while (clean.size() > 1 && clean.ends_with('/')) clean.pop_back();
  return clean;
}

}  // namespace

// ---- creation and start

frmMain::frmMain(Options options, QWidget* parent) : QMainWindow(parent), m_options(std::move(options)) {
  setWindowTitle("Gyrolume");
  // Order matters: menus and the toolbar add the actions and m_animation made here. createToolBar
  // makes m_client, which later steps use as a parent. createRenderArea raises the progress bar
  // made with the status bar. loadWindow needs the file list and the status panels.
  createActions();
  createMenus();
  createToolBar();
  createStatusBar();
  createFolderPane();
  createRenderArea();
  createDialogs();
  loadWindow();
}

frmMain::~frmMain() {
  stopLoad();
  // A load cut short by the window's end took its busy pointer with it.
  if (m_loading) QApplication::restoreOverrideCursor();
}

void frmMain::closeEvent(QCloseEvent* event) {
  // Nobody waits for a model any more: a model read in the helper process
  // stops at once; the thread ends with the window.
  if (m_loading) m_progress->requestStop();
  QMainWindow::closeEvent(event);
}

void frmMain::createActions() {
  // Every action is parented to the window, which owns it.
  auto action = [&](const QString& text) { return new QAction(text, this); };
  m_mnuSubFile.open = action("&Open");
  m_mnuSubFile.saveAs = action("&Save As");
  m_mnuSubFile.separator = action({});
  m_mnuSubFile.separator->setSeparator(true);
  m_mnuSubFile.exit = action("E&xit");
  m_mnuSubRender.wireframe = action("&Wireframe");
  m_mnuSubRender.flat = action("&Flat");
  m_mnuSubRender.gouraud = action("&Gouraud");
  m_mnuAbout = action("&About");
  connect(m_mnuSubFile.open, &QAction::triggered, this, &frmMain::openCommand);
  connect(m_mnuSubFile.saveAs, &QAction::triggered, this, &frmMain::saveAsCommand);
  connect(m_mnuSubFile.exit, &QAction::triggered, this, &QWidget::close);
  auto* renderModes = new QActionGroup(this);  // one mode checked at a time
  const auto modes = m_mnuSubRender.byMode();
  // The number passed to setRenderMode is the action's index in byMode().
  for (int mode = 0; mode < 3; ++mode) {
    modes[mode]->setCheckable(true);
    renderModes->addAction(modes[mode]);
    connect(modes[mode], &QAction::triggered, this, [this, mode] { setRenderMode(mode); });
  }
  connect(m_mnuAbout, &QAction::triggered, this, &frmMain::aboutCommand);
  m_animation = new AnimationControls(m_scene, this);
  connect(m_animation, &AnimationControls::poseChanged, this, &frmMain::RenderDX);

  // The toolbar's buttons by index: separators at 1, 4, 8 and 11. The three
  // render modes are the Render menu's own actions, so that the button of
  // the mode shown is pressed (and a screen reader hears it checked).
  struct Button {
    int index;
    const char* tip;
    QIcon icon;
  };
  // Buttons are numbered from 1. Mode buttons 5 to 7 are byMode() entries 0 to 2, and each goes
  // into slot index − 1.
  const Button modeButtons[] = {{5, "Wireframe", drawn(Picture::Wireframe)},
                                {6, "Flat", drawn(Picture::Flat)},
                                {7, "Gouraud", drawn(Picture::Gouraud)}};
  for (const Button& b : modeButtons) {
    QAction* a = modes[b.index - 5];
    a->setIcon(b.icon);
    a->setToolTip(b.tip);
    m_toolbarButtons[b.index - 1] = a;
  }
  // Zoom in, button 9, goes into slot 8. toolbarClick receives the 1-based number.
  const Button buttons[] = {{2, "Open mesh file", style()->standardIcon(QStyle::SP_DialogOpenButton)},
                            {3, "Save as ...", style()->standardIcon(QStyle::SP_DialogSaveButton)},
                            {9, "Zoom in", drawn(Picture::ZoomIn)},
                            {10, "Zoom out", drawn(Picture::ZoomOut)},
                            {12, "Rotate", drawn(Picture::Rotate)},
                            {13, "Translate", drawn(Picture::Translate)}};
  // Four separators, three modes and six buttons fill the numbers 1 to 13 once each.
  for (int i : {1, 4, 8, 11}) {
    m_toolbarButtons[i - 1] = action({});
    m_toolbarButtons[i - 1]->setSeparator(true);
  }
  for (const Button& b : buttons) {
    QAction* a = new QAction(b.icon, b.tip, this);
    a->setToolTip(b.tip);
    m_toolbarButtons[b.index - 1] = a;
    connect(a, &QAction::triggered, this, [this, i = b.index] { toolbarClick(i); });
  }
  for (int i : {12, 13}) m_toolbarButtons[i - 1]->setCheckable(true);
  // Slot 11 holds button 12, Rotate.
  m_toolbarButtons[11]->setChecked(true);  // Rotate pressed at start
}

void frmMain::createMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("mnuFile");
  for (QAction* a : m_mnuSubFile.inOrder()) file->addAction(a);
  QMenu* render = menuBar()->addMenu("&Render");
  render->setObjectName("mnuRender");
  for (QAction* a : m_mnuSubRender.byMode()) render->addAction(a);
  QMenu* animation = menuBar()->addMenu("A&nimation");
  animation->setObjectName("mnuAnimation");
  animation->addAction(m_animation->playPause());
  // An action added to the menu bar itself is a top-level item that triggers at once.
  menuBar()->addAction(m_mnuAbout);  // a menu of its own, without items
}

void frmMain::createToolBar() {
  // The window's client area holds every control, placed by the layout.
  m_client = named(new QWidget(this), "client", "Gyrolume");
  setCentralWidget(m_client);
  m_oTb = named(new QToolBar(m_client), "oTb", "Toolbar");
  m_oTb->setIconSize({16, 16});
  // Design sizes are in twips; toPixels turns them into this screen's pixels.
  m_oTb->setFixedHeight(toPixels(kToolbarHeight));
  for (QAction* a : m_toolbarButtons) m_oTb->addAction(a);
  qtports::nameOverflowButton(m_oTb);
  m_oTb->addSeparator();
  m_oTb->addAction(m_animation->playPause());
  m_animation->slider()->setMaximumWidth(toPixels(2400));
  m_oTb->addWidget(m_animation->slider());
}

void frmMain::createStatusBar() {
  m_oSB = named(new QStatusBar(m_client), "oSB", "Status bar");
  m_oSB->setSizeGripEnabled(false);
  m_oSB->setFixedHeight(toPixels(kStatusBarHeight));
  for (int p = 0; p < 2; ++p) {
    // Panel 1 shows progress; panel 2 is where showFailure writes.
    m_panels[p] = named(new QLabel(m_oSB), p ? "panel2" : "panel1", p ? "Load failures" : "Progress");
    m_panels[p]->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  }
  // Stretch 0 and 1: panel 2 takes the rest of the width, while applyRects fixes panel 1's width.
  m_oSB->addPermanentWidget(m_panels[0], 0);
  m_oSB->addPermanentWidget(m_panels[1], 1);
  // A child of the client area, not of the status bar: applyRects places it over the bar's left
  // end.
  m_oPB = named(new QProgressBar(m_client), "oPB", "Loading progress");
  m_oPB->setRange(0, 100);
  m_oPB->setValue(0);
  m_oPB->setTextVisible(false);
  m_progress = std::make_unique<QtProgress>(*m_oPB);
  // The loader is given the raw pointer of m_progress, not ownership.
  m_meshLoader = std::make_unique<models::CMeshFile>(m_progress.get());
}

void frmMain::createFolderPane() {
  m_picImgFolder = named(new QFrame(m_client), "picImgFolder", "Folder pane");
  m_txtFileLocation = named(new QLineEdit(m_picImgFolder), "txtFileLocation", "Folder");
  m_txtFileLocation->setReadOnly(true);  // typing into it would change nothing
  m_chkDropDown = named(new QToolButton(m_picImgFolder), "chkDropDown", "Select a folder");
  m_chkDropDown->setCheckable(true);
  m_chkDropDown->setArrowType(Qt::DownArrow);
  m_chkDropDown->setToolTip("Select a folder");
  m_oFile = named(new QListWidget(m_picImgFolder), "oFile", "Model files");
  // Keeps the order in which listModelFiles returned the names.
  m_oFile->setSortingEnabled(false);
  m_oFile->installEventFilter(this);  // Enter loads the file
  m_lblInfo = named(new QPlainTextEdit(m_picImgFolder), "lblInfo", "Information");
  m_lblInfo->setReadOnly(true);
  m_lblInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_imgDivider = named(new QFrame(m_client), "imgDivider", "Divider");
  m_imgDivider->setCursor(Qt::SizeHorCursor);
  m_imgDivider->setFrameStyle(QFrame::VLine | QFrame::Raised);
  m_imgDivider->installEventFilter(this);  // dragged and dropped with the mouse
  // Lives in client coordinates and shows only during a divider drag.
  m_dividerOutline = new QRubberBand(QRubberBand::Line, m_client);
  m_dividerOutline->setObjectName("dividerOutline");
  m_dividerOutline->hide();
  connect(m_chkDropDown, &QToolButton::clicked, this, &frmMain::dropDownClick);
  // A click, or the arrow keys, choose a file (a list filled anew chooses none).
  connect(m_oFile, &QListWidget::itemSelectionChanged, this, &frmMain::selectFile);
  connect(m_oFile, &QListWidget::itemDoubleClicked, this, &frmMain::activateFile);
}

void frmMain::createRenderArea() {
  m_picImgMain = named(new RenderView(m_scene, m_client), "picImgMain", "Model view");
  connect(m_picImgMain, &RenderView::viewChanged, this, &frmMain::RenderDX);
  connect(m_picImgMain, &RenderView::drawingFailed, this, &frmMain::showFailure);
  connect(m_picImgMain, &RenderView::texturesNotDrawn, this, &frmMain::showFailure);
  m_oPB->raise();  // over the status bar's left end
  resize(800, 600);
}

void frmMain::createDialogs() {
  // The window's own dialogs are made only for the Options fields left null; the pointers set
  // below are what every command uses.
  if (!m_options.fileDialog) m_ownFileDialog = std::make_unique<QtFileDialog>(this);
  if (!m_options.messages) m_ownMessages = std::make_unique<QtMessageBoxes>(this);
  if (!m_options.folderDialog) m_ownFolderDialog = std::make_unique<QtFolderDialog>(this);
  if (!m_options.aboutBox) m_ownAboutBox = std::make_unique<QtAboutBox>(this);
  m_fileDialog = m_options.fileDialog ? m_options.fileDialog : m_ownFileDialog.get();
  m_messages = m_options.messages ? m_options.messages : m_ownMessages.get();
  m_folderDialog = m_options.folderDialog ? m_options.folderDialog : m_ownFolderDialog.get();
  m_aboutBox = m_options.aboutBox ? m_options.aboutBox : m_ownAboutBox.get();
}

void frmMain::loadWindow() {
  SetUI(false);
  m_lblInfo->clear();
  // If the program folder cannot be listed, the reason goes to panel 2 and the list stays empty.
  setFolder(m_options.programFolder);
}

void frmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Before the first show, sizes are not final, and resizeEvent skips the layout for the same
  // reason.
  if (m_shownOnce) return;
  m_shownOnce = true;
  SetViewMode(true);  // the device set-up at start
  // A zero-delay timer opens the start model once the event loop runs, after the window has
  // appeared.
  if (!m_options.model.empty()) QTimer::singleShot(0, this, &frmMain::openStartModel);
}

void frmMain::openStartModel() {
  std::error_code error;
  // The error is not checked. A failed absolute gives an empty path, whose folder then fails to
  // list.
  const std::filesystem::path model = std::filesystem::absolute(m_options.model, error);
  setNativeFolder(model.parent_path().native());
  // Marking alone loads nothing, since signals are blocked there; InitScene loads the model.
  markFile(model.filename().native());
  InitScene(model.native());
}

// ---- layout

void frmMain::SetViewMode(bool) {
  LayoutInput in;
  // Pixels to twips, because layoutViewer works in twips and is given the previous rects.
  in.width = toTwips(m_client->width());
  in.height = toTwips(m_client->height());
  in.toolbarHeight = toTwips(m_oTb->height());
  in.statusHeight = toTwips(m_oSB->height());
  in.divider = m_divider;
  m_rects = layoutViewer(in, m_rects);
  applyRects();
  m_picImgMain->show();
  m_imgDivider->show();
  m_picImgFolder->show();
  // The device set-up after a layout change: the render area's size, and
  // Gouraud quality again.
  m_scene.setDeviceSize(m_picImgMain->width(), m_picImgMain->height());
  showRenderMode();
}

void frmMain::applyRects() {
  // The toolbar and status bar span the full width at the top and bottom; they are placed here,
  // not from m_rects.
  m_oTb->setGeometry(0, 0, m_client->width(), m_oTb->height());
  m_oSB->setGeometry(0, m_client->height() - m_oSB->height(), m_client->width(), m_oSB->height());
  place(m_picImgFolder, m_rects.picImgFolder);
  place(m_imgDivider, m_rects.imgDivider);
  place(m_picImgMain, m_rects.picImgMain);
  place(m_txtFileLocation, m_rects.txtFileLocation);
  place(m_chkDropDown, m_rects.chkDropDown);
  m_chkDropDown->raise();
  place(m_oFile, m_rects.oFile);
  place(m_lblInfo, m_rects.lblInfo);
  m_panels[0]->setFixedWidth(std::max(0, toPixels(m_rects.panel1Width)));
  TwipRect bar = m_rects.oPB;
  // The status bar's height less 60 twips, at least 0: 300 twips gives 240.
  bar.height = std::max(0, toTwips(m_oSB->height()) - 60);
  place(m_oPB, bar);
  // Raised again after placing so it stays above the status bar.
  m_oPB->raise();
}

void frmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (!m_shownOnce) return;
  SetViewMode(true);
  // Redrawn only when a model is loaded.
  if (m_scene.loaded()) RenderDX();
}

void frmMain::dropDivider(QPoint at) {
  // The drop point goes from the divider's coordinates to the client area's through global
  // coordinates.
  const QPoint inClient = m_client->mapFromGlobal(m_imgDivider->mapToGlobal(at));
  // childAt returns the deepest child, for example the information box inside the folder pane. The
  // loop climbs from it to the first drop target it belongs to, and a drop on anything else climbs
  // to null and leaves the divider in place.
  QWidget* target = m_client->childAt(inClient);
  // The control under the pointer, or the one of the drop targets it is part of.
  while (target && target != m_picImgFolder && target != m_oFile && target != m_txtFileLocation && target != m_picImgMain)
    target = target->parentWidget();
  if (!target) return;
  const QPoint local = target->mapFrom(m_client, inClient);
  // On the render area, the new divider also depends on the folder pane's width and the client
  // width; on the folder pane, only the x in twips counts.
  if (target == m_picImgMain)
    m_divider = dividerDroppedOnRenderArea(local.x(), m_rects.picImgFolder.width, toTwips(m_client->width()));
  else
    m_divider = dividerDroppedOnFolderPane(toTwips(local.x()));
  SetViewMode(true);
  if (m_scene.loaded()) RenderDX();
}

// The divider's outline, as far from the divider as the pointer has moved
// since the drag began, kept inside the client area.
void frmMain::moveDividerOutline(int pointerX) {
  // The divider at x 200 with a drag begun at 3 and the pointer at 53 puts the outline at 250,
  // kept between 0 and the client width less the divider's.
  const QRect divider = m_imgDivider->geometry();
  const int most = std::max(0, m_client->width() - divider.width());
  const int x = std::clamp(divider.x() + pointerX - m_dragFromX, 0, most);
  m_dividerOutline->setGeometry(x, divider.y(), divider.width(), divider.height());
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_imgDivider) {
    // An automatic drag: the outline follows the mouse until the drop.
    const auto mouse = [event] { return static_cast<const QMouseEvent*>(event); };
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        if (mouse()->button() == Qt::LeftButton) {
          m_dragFromX = mouse()->position().toPoint().x();
          moveDividerOutline(m_dragFromX);
          m_dividerOutline->show();
          m_dividerOutline->raise();
        }
        // Press, move and release on the divider are consumed whatever the button; only the left
        // button drags.
        return true;
      case QEvent::MouseMove:
        if (m_dividerOutline->isVisible()) moveDividerOutline(mouse()->position().toPoint().x());
        return true;
      case QEvent::MouseButtonRelease:
        if (mouse()->button() == Qt::LeftButton) {
          m_dividerOutline->hide();
          dropDivider(mouse()->position().toPoint());
        }
        return true;
      default:
        break;
    }
  }
  if (watched == m_oFile && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Return and Enter load the current file; every other key goes on to the list.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      activateFile();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- the folder pane

bool frmMain::setNativeFolder(const std::string& requested) {
  // An empty request stays empty, which lists nothing and reports a failure.
  const std::string folder = requested.empty() ? requested : cleanFolder(requested);
  std::string why;
  // listModelFiles gives no list on failure, with its reason in `why`.
  const std::optional<std::vector<std::string>> names = folder.empty() ? std::nullopt : listModelFiles(folder, &why);
  if (!names) {
    // The message shows the path as requested, before cleaning.
    showFailure("Cannot read the folder " + displayPath(requested) + (why.empty() ? QString() : ": " + QString::fromStdString(why)));
    return false;
  }
  // The folder changes only after a successful listing.
  m_folder = folder;
  const QSignalBlocker quiet(m_oFile);  // listing a folder chooses no file
  m_oFile->clear();
  for (const std::string& name : *names) {
    auto* item = new QListWidgetItem(displayPath(name), m_oFile);
    // The shown text comes from displayPath. The raw bytes kept under kNameRole are what later
    // build the file's path.
    item->setData(kNameRole, QByteArray::fromStdString(name));
  }
  m_txtFileLocation->setText(displayPath(m_folder));
  return true;
}

// toPath turns the dialog's QString into a native path.
bool frmMain::setFolder(const QString& folder) { return setNativeFolder(toPath(folder)); }

bool frmMain::markFile(const std::string& name) {
  // Compared on raw bytes, not shown text; the first match is taken.
  const QByteArray wanted = QByteArray::fromStdString(name);
  for (int row = 0; row < m_oFile->count(); ++row) {
    if (m_oFile->item(row)->data(kNameRole).toByteArray() != wanted) continue;
    // With signals blocked, marking does not load the file.
    const QSignalBlocker quiet(m_oFile);
    m_oFile->setCurrentRow(row);
    return true;
  }
  return false;
}

std::string frmMain::selectedPath() const {
  const QListWidgetItem* item = m_oFile->currentItem();
  if (!item) return {};
  // The raw name bytes, not the shown text, are joined to the folder.
  return (std::filesystem::path(m_folder) / item->data(kNameRole).toByteArray().toStdString()).native();
}

// The file chosen is loaded, so that the information pane and the render
// area always show the same model. A file chosen while another loads is
// loaded once that load ends (the last one chosen, however many were).
void frmMain::selectFile() {
  const QListWidgetItem* item = m_oFile->currentItem();
  if (!item || !item->isSelected()) return;  // a file unchosen (Ctrl+click) is not loaded
  const std::string path = selectedPath();
  if (m_loading) {
    // Only a flag is set; the current item when the load ends decides what loads next.
    m_chosenWhileLoading = true;
    return;
  }
  InitScene(path);
}

void frmMain::activateFile() {
  const std::string path = selectedPath();
  if (!path.empty()) InitScene(path);
}

void frmMain::dropDownClick() {
  // Stops a second click from opening a second folder dialog while the first one runs.
  if (m_inFolderDialog) return;
  m_inFolderDialog = true;
  std::string chosen = m_folder;
  // The dialog starts at the current folder and is listed only when it returns true.
  if (m_folderDialog->choose("Select a folder : ", chosen)) setNativeFolder(chosen);
  // The drop-down button is released whatever the dialog's outcome.
  m_chkDropDown->setChecked(false);
  m_inFolderDialog = false;
}

// Panel 2 keeps only the latest failure.
void frmMain::showFailure(const QString& text) { m_panels[1]->setText(text); }

}  // namespace zen::viewer
