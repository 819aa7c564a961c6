#include "explorer/frm_main.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtMath>
#include <filesystem>

#include "core/vesk_files.h"
#include "dump/binary_dump.h"
#include "explorer/file_system_lists.h"
#include "explorer/member_pane.h"
#include "explorer/member_split.h"
#include "explorer/model_preview_pane.h"
#include "explorer/picture_decoding/qt_picture_decoder.h"
#include "explorer/preview_viewport.h"
#include "explorer/qt_member_list.h"
#include "explorer/qt_ports.h"
#include "explorer/sound_playback.h"
#include "explorer/window_placement.h"
#include "images/image_files.h"
#include "qtports/widget_setup.h"

namespace zen::explorer {

using qtports::described;
using qtports::named;
using qtports::place;

namespace {

// Design heights of the toolbar and the status bar, in twips.
constexpr int kToolbarHeight = 360;
constexpr int kStatusBarHeight = 300;

}  // namespace

// ---- creation and load

frmMain::frmMain(Options options, QWidget* parent) : QMainWindow(parent), m_options(std::move(options)) {
  // Creation: the settings. (The ZIP wrapper's byte templates are constants
  // of the archive library, filled at compile time.)
  readSettings();
  createActions();
  createMenus();
  createToolBars();
  createStatusBar();
  createControls();
  createEditActions();
  loadWindow();
  restorePlacement();
  // Once the folder or file the window was started on is shown (the command
  // line's comes after this), the folder list fits its names.
  QMetaObject::invokeMethod(this, &frmMain::fitToStartFolder, Qt::QueuedConnection);
}

frmMain::~frmMain() = default;

QtPicture* frmMain::oPicture() const { return m_oImg->oPicture(); }
cWavPlayer& frmMain::oWavPlayer() const { return m_sound->player(); }
QAction* frmMain::stopSoundAction() const { return m_sound->stopAction(); }
ModelPreview* frmMain::modelPreview() const { return m_modelPane->preview(); }
QAction* frmMain::openInViewerAction() const { return m_modelPane->openInViewerAction(); }
void frmMain::setViewerProgram(const QString& program) { m_modelPane->setViewerProgram(program); }

void frmMain::readSettings() {
  if (!m_options.settingsStore) m_ownStore = std::make_unique<SettingsStore>();
  m_store = m_options.settingsStore ? m_options.settingsStore : m_ownStore.get();
  m_settings = loadSettings(*m_store, m_options.programFolder);
}

void frmMain::createActions() {
  auto action = [&](const QString& text, bool enabled) {
    auto* a = new QAction(text, this);
    a->setEnabled(enabled);
    return a;
  };
  m_mnuSubFile.open = action("&Open", false);  // nothing enables it
  m_mnuSubFile.saveAs = action("S&ave As", true);
  m_mnuSubFile.show = action("&Show", true);
  m_mnuSubFile.separator = new QAction(this);
  m_mnuSubFile.separator->setSeparator(true);
  m_mnuSubFile.exit = action("E&xit", true);
  m_mnuSubTools.arcex = action("&Arcex", false);
  m_mnuSubTools.arcex->setShortcut(QKeySequence("Ctrl+U"));
  m_mnuSubTools.separator = new QAction(this);
  m_mnuSubTools.separator->setSeparator(true);
  m_mnuSubTools.options = action("O&ptions", true);
  m_mnuSubTools.options->setShortcut(QKeySequence("Ctrl+O"));
  connect(m_mnuSubFile.saveAs, &QAction::triggered, this, &frmMain::saveAs);
  connect(m_mnuSubFile.show, &QAction::triggered, this, &frmMain::showCommand);
  connect(m_mnuSubFile.exit, &QAction::triggered, this, &QWidget::close);
  connect(m_mnuSubTools.arcex, &QAction::triggered, this, &frmMain::arcexCommand);
  connect(m_mnuSubTools.options, &QAction::triggered, this, &frmMain::optionsCommand);

  // The toolbar's buttons: 1 a separator, 2 "Extract", 3 "Save as ...", 4 "Quick view ...".
  auto button = [&](QStyle::StandardPixmap icon, const QString& tip) {
    auto* a = new QAction(style()->standardIcon(icon), tip, this);
    a->setToolTip(tip);
    a->setEnabled(false);
    return a;
  };
  m_toolbarButtons[0] = new QAction(this);
  m_toolbarButtons[0]->setSeparator(true);
  m_toolbarButtons[1] = button(QStyle::SP_ArrowDown, "Extract");
  m_toolbarButtons[2] = button(QStyle::SP_DialogSaveButton, "Save as ...");
  m_toolbarButtons[3] = button(QStyle::SP_FileDialogContentsView, "Quick view ...");
  connect(m_toolbarButtons[1], &QAction::triggered, this, [this] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::restoreOverrideCursor();  // back to the default before the modal window opens
    arcexCommand();
  });
  connect(m_toolbarButtons[2], &QAction::triggered, this, [this] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    saveAs();
    QApplication::restoreOverrideCursor();
  });
  connect(m_toolbarButtons[3], &QAction::triggered, this, [this] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    showCommand();
    QApplication::restoreOverrideCursor();
  });

  // The folder shortcuts: game folder, program folder, custom folder, a gap, parent.
  const std::pair<QStyle::StandardPixmap, const char*> shortcuts[] = {{QStyle::SP_DriveHDIcon, "Zenthar"},
                                                                      {QStyle::SP_ComputerIcon, "ZentharRipper"},
                                                                      {QStyle::SP_DirHomeIcon, "Custom"},
                                                                      {QStyle::SP_CustomBase, ""},
                                                                      {QStyle::SP_FileDialogToParent, "..."}};
  for (int i = 0; i < 5; ++i) {
    if (i == 3) continue;  // the placeholder is a gap, made with the toolbar
    m_folderButtons[i] = new QAction(style()->standardIcon(shortcuts[i].first), shortcuts[i].second, this);
    m_folderButtons[i]->setToolTip(shortcuts[i].second);
    connect(m_folderButtons[i], &QAction::triggered, this, [this, i] { folderToolbarClick(i + 1); });
  }
  m_folderButtons[4]->setText("Parent folder");
  m_folderButtons[4]->setToolTip("...");
}

void frmMain::createMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("mnuFile");
  for (QAction* a : m_mnuSubFile.inOrder()) file->addAction(a);
  QMenu* edit = menuBar()->addMenu("&Edit");
  edit->setObjectName("mnuEdit");
  createSearchActions(edit);
  QMenu* tools = menuBar()->addMenu("&Tools");
  tools->setObjectName("mnuTools");
  for (QAction* a : m_mnuSubTools.inOrder()) tools->addAction(a);
}

void frmMain::createToolBars() {
  m_oToolbar = named(addToolBar("Toolbar"), "oToolbar", "Toolbar");
  m_oToolbar->setMovable(false);
  m_oToolbar->setFloatable(false);
  m_oToolbar->setIconSize({16, 16});
  m_oToolbar->setFixedHeight(toPixels(kToolbarHeight));
  for (QAction* a : m_toolbarButtons) m_oToolbar->addAction(a);
  qtports::nameOverflowButton(m_oToolbar, "More toolbar buttons");
}

void frmMain::createStatusBar() {
  QStatusBar* bar = statusBar();
  named(bar, "oStatusBar", "Status bar");
  bar->setSizeGripEnabled(false);
  for (int p = 0; p < 2; ++p) {
    m_panels[p] = described(new QLabel(bar), p ? "panel2" : "panel1", p ? "Extension" : "File kind");
    m_panels[p]->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_panels[p]->setTextFormat(Qt::PlainText);  // names from files are never read as markup
    m_panels[p]->installEventFilter(this);  // a click shows the credit
  }
  m_panels[1]->setMinimumWidth(toPixels(1200));  // narrow, but never narrower than its text
  // The selected file's name, as long as it is up to a limit; the whole name
  // is its tooltip and what a screen reader reads.
  m_fileNamePanel = described(new QLabel(bar), "panelName", "File name");
  m_fileNamePanel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  m_fileNamePanel->setTextFormat(Qt::PlainText);
  m_fileNamePanel->setMinimumWidth(1);
  m_fileNamePanel->setMaximumWidth(toPixels(2400));
  m_fileNamePanel->installEventFilter(this);
  // The design height, or what a panel's text needs in the font in use.
  const int textHeight = m_panels[0]->fontMetrics().height() + 2 * m_panels[0]->frameWidth() + 6;
  bar->setFixedHeight(std::max(toPixels(kStatusBarHeight), textHeight));
  bar->addWidget(m_fileNamePanel, 0);
  bar->addPermanentWidget(m_panels[0], 1);
  bar->addPermanentWidget(m_panels[1], 0);
}

void frmMain::createControls() {
  setWindowTitle("Zenthar Ripper (beta version)");
  setWindowIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  auto* central = new QWidget(this);
  setCentralWidget(central);

  m_fraMain = named(new QFrame(central), "fraMain", "Explorer");
  m_oSSTab = named(new QTabWidget(m_fraMain), "oSSTab", "Documents");
  m_oSSTab->addTab(new QWidget, "Documents");  // a border around the document area; the tab does nothing
  m_fraDocMain = named(new QFrame(m_fraMain), "fraDocMain", "Document area");

  m_oFolderTbar = named(new QToolBar(m_fraDocMain), "oFolderTbar", "Folder shortcuts");
  m_oFolderTbar->setIconSize({16, 16});
  for (int i = 0; i < 5; ++i) {
    if (m_folderButtons[i]) {
      m_oFolderTbar->addAction(m_folderButtons[i]);
    } else {
      auto* gap = new QWidget(m_oFolderTbar);
      gap->setFixedWidth(toPixels(100));
      m_oFolderTbar->addWidget(gap);
    }
  }
  qtports::nameOverflowButton(m_oFolderTbar, "More folder shortcuts");
  place(m_oFolderTbar, {120, 150, 1935, 330});

  m_oDir = named(new FolderList(m_fraDocMain), "oDir", "Folders");
  place(m_oDir, {60, 510, 2055, 2565});
  m_oDrive = named(new DriveList(m_fraDocMain), "oDrive", "Drives");
  place(m_oDrive, {65, 3100, 2055, 315});
  m_oFile = named(new FileList(m_fraDocMain), "oFile", "Files");
  place(m_oFile, {2160, 150, 2415, 2820});
  m_lInfo = described(new QLabel(m_fraDocMain), "lInfo", "About");
  place(m_lInfo, {2160, 3000, 2295, 375});
  m_tReport = named(new QPlainTextEdit(m_fraDocMain), "tReport", "Report");
  m_tReport->setReadOnly(true);
  m_tReport->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_tReport->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_tReport->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));  // dumps line up in columns
  m_tReport->installEventFilter(this);  // page keys
  m_oVScroll = named(new QScrollBar(Qt::Vertical, m_fraDocMain), "oVScroll", "Dump page");
  m_oVScroll->setRange(0, 0);
  m_oVScroll->setSingleStep(1);
  m_oVScroll->setPageStep(1);

  m_oImg = named(new PreviewViewport(m_fraMain), "oImg", "Preview");
  m_oListView = named(new QtMemberList(m_fraMain), "oListView", "Archive members");
  createMemberFilter();
  createDumpPlace();
  m_memberPane->hide();  // the picture viewport shows until an archive is opened

  m_reportPane = std::make_unique<QtReportPane>(*m_tReport);
  m_pageBar = std::make_unique<QtScrollBar>(*m_oVScroll);
  if (!m_options.fileDialog) m_ownFileDialog = std::make_unique<QtFileDialog>(this);
  if (!m_options.messages) m_ownMessages = std::make_unique<QtMessageBoxes>(this);
  m_fileDialog = m_options.fileDialog ? m_options.fileDialog : m_ownFileDialog.get();
  m_messages = m_options.messages ? m_options.messages : m_ownMessages.get();
  m_sound = new SoundPlayback(this, m_options.waveOut, m_panels[0], m_messages);
  m_modelPane = new ModelPreviewPane(this, m_oImg, m_panels[0]);

  connect(m_oDrive, &DriveList::driveChanged, this, &frmMain::driveChange);
  connect(m_oDir, &FolderList::pathChanged, this, [this] { folderChanged(); });
  connect(m_oFile, &FileList::fileClicked, this, &frmMain::selectFile);
  connect(m_oFile, &FileList::fileDoubleClicked, this, &frmMain::activateFile);
  connect(m_oFile, &FileList::keyTyped, this, &frmMain::fileKeyPress);
  connect(m_tReport, &QPlainTextEdit::textChanged, this,
          [this] { m_oVScroll->setEnabled(!m_tReport->document()->isEmpty()); });
  connect(m_oListView, &QtMemberList::doubleClicked, this, &frmMain::saveSelectedMember);
  connect(m_oListView, &QtMemberList::enterPressed, this, &frmMain::saveSelectedMember);
  connect(m_oListView->header(), &QHeaderView::sectionClicked, this, [this](int section) { sortMembers(section + 1); });
  connectMemberPreview();
  connectNesting();

  applyRects();
  resize(toPixels(9135), toPixels(7830) + menuBar()->sizeHint().height());
}

void frmMain::loadWindow() {
  m_lastSortedColumn = 1;
  m_selectionKind = kMeshOrNothing;
  const QString start = m_options.startFolder.isEmpty() ? m_options.programFolder : m_options.startFolder;
  if (!m_oDir->setPath(start)) m_oDir->setPath(m_options.programFolder);
  // The menu's Save As and Show start enabled (the toolbar's buttons do not).
  m_mnuSubFile.saveAs->setEnabled(true);
  m_mnuSubFile.show->setEnabled(true);
  m_lInfo->setText("Zenthar Ripper by Tessary\r\nVersion 0.97");
  // Read as words: the line break is for the eye.
  m_lInfo->setAccessibleName(m_lInfo->text().replace("\r\n", ", "));
  fitInfoCaption();
  m_oVScroll->setEnabled(false);
}

// The title label grows to its text in the font in use (its design rectangle
// is the least); the report pane beside it gives way by as much.
void frmMain::fitInfoCaption() {
  const QSize need = m_lInfo->sizeHint().expandedTo(m_lInfo->size());
  const int growth = toTwips(need.width() - m_lInfo->width());
  m_lInfo->resize(need);
  if (growth <= 0) return;
  m_rects.tReport.left += growth;
  m_rects.oVScroll.left += growth;
  applyRects();
}

// The folder list grows to show the start folder's names whole (its design
// width is the least), the drive list below it with it; the file list, the
// title and the report pane beside it move right by as much.
void frmMain::fitFolderList() {
  const int growth = m_oDir->widthForNames() - m_oDir->width();
  if (growth <= 0) return;
  m_oDir->resize(m_oDir->width() + growth, m_oDir->height());
  m_oDrive->resize(m_oDrive->width() + growth, m_oDrive->height());
  for (QWidget* beside : {static_cast<QWidget*>(m_oFile), static_cast<QWidget*>(m_lInfo)})
    beside->move(beside->x() + growth, beside->y());
  m_rects.tReport.left += toTwips(growth);
  layoutWindow();  // the report pane narrows, its page bar inside it
}

// ---- where the window opens

void frmMain::fitToStartFolder() {
  fitFolderList();
  if (!m_firstStart || isMaximized()) return;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize available = screen ? screen->availableGeometry().size() : size();
  resize(firstStartSize(size(), wholeDumpLineSize(), available));  // a whole dump line still shows
}

QSize frmMain::wholeDumpLineSize() const {
  // A dump line: 16 pairs and their spaces, one more space, 16 characters.
  const int line = QFontMetrics(m_tReport->font()).horizontalAdvance(QString(3 * 16 + 1 + 16, QChar('0')));
  // The text area loses the pane's frame and margins, its own scroll bar and
  // the page bar that lies over the pane's right edge.
  const int pane = line + 2 * (m_tReport->frameWidth() + qCeil(m_tReport->document()->documentMargin())) +
                   m_tReport->verticalScrollBar()->sizeHint().width() +
                   toPixels(m_rects.oVScroll.width + 30);
  // The layout gives the pane the window's width less its left and 580 twips.
  return {toPixels(m_rects.tReport.left + 580) + pane, height()};
}

void frmMain::restorePlacement() {
  QSettings settings(QSettings::UserScope, "Tessary", "ZentharRipper");
  QList<QRect> screens;
  for (const QScreen* s : QGuiApplication::screens()) screens << s->geometry();
  if (const auto placement = placementOnScreens(readPlacement(settings), screens)) {
    setGeometry(placement->geometry);
    if (placement->maximized) setWindowState(windowState() | Qt::WindowMaximized);
    return;
  }
  m_firstStart = true;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize available = screen ? screen->availableGeometry().size() : size();
  resize(firstStartSize(size(), wholeDumpLineSize(), available));
}

void frmMain::savePlacement() {
  QSettings settings(QSettings::UserScope, "Tessary", "ZentharRipper");
  writePlacement(settings, {normalGeometry(), isMaximized()});
}

// ---- layout

void frmMain::applyRects() {
  const TwipRect& f = m_rects.fraMain;
  // The frame's design top counts from the top of the client area, which the
  // toolbar shares; below the toolbar it starts at once.
  place(m_fraMain, {f.left, std::max(0, f.top - kToolbarHeight), f.width, f.height});
  place(m_oSSTab, m_rects.oSSTab);
  place(m_fraDocMain, m_rects.fraDocMain);
  m_fraDocMain->raise();
  place(m_tReport, m_rects.tReport);
  place(m_oVScroll, m_rects.oVScroll);
  m_oVScroll->raise();
  if (m_memberSplit && m_memberSplit->isOpen()) {
    place(m_memberSplit, m_rects.oListView);  // the list and the preview side by side
  } else {
    place(m_oImg, m_rects.oImg);
    place(m_memberPane, m_rects.oListView);
  }
}

void frmMain::layoutWindow() {
  if (m_inLayout) return;
  m_inLayout = true;
  const QRect frame = frameGeometry();
  const int w = toTwips(frame.width());
  const int h = toTwips(frame.height()) - toTwips(m_oToolbar->height()) - toTwips(statusBar()->height());
  const LayoutResult r = explorer::layoutWindow(w, h, m_rects);
  m_rects = r.rects;
  applyRects();
  m_oVScroll->setEnabled(!m_tReport->document()->isEmpty());  // the report pane's change rule
  m_inLayout = false;
  // The snap is itself a size change, which lays the window out again.
  const int extraW = frame.width() - width(), extraH = frame.height() - height();
  if (r.windowWidth || r.windowHeight)
    resize(r.windowWidth ? toPixels(*r.windowWidth) - extraW : width(),
           r.windowHeight ? toPixels(*r.windowHeight) - extraH : height());
}

void frmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (!isMinimized()) layoutWindow();
}

// ---- drives, folders, shortcuts

// A new folder has no file selected: nothing of the old folder's files stays
// on show, and the file dialogs start here.
void frmMain::folderChanged() {
  if (m_returningToArchive) {
    m_oFile->setFolder(m_oDir->nativePath());
    return;
  }
  if (!leaveArchive()) {
    // The archive with its changes stays: back to its folder, it selected.
    const std::filesystem::path archive = m_editing.path();
    m_returningToArchive = true;
    m_oDir->setNativePath(archive.parent_path().native());
    m_returningToArchive = false;
    m_oFile->setCurrentNativeFile(archive.filename().native());
    return;
  }
  m_oFile->setFolder(m_oDir->nativePath());
  m_selectionKind = kMeshOrNothing;
  clearFilePanes();
  m_panesFile.clear();
  m_tReport->clear();
  m_panels[0]->clear();
  m_panels[1]->clear();
  m_fileNamePanel->clear();
  m_fileNamePanel->setToolTip({});
  setSaveEnabled(false);
  setShowEnabled(false);
  setArcexEnabled(false);
  if (m_registry) m_registry->Forget();
  m_fileDialog->settings.folder = m_oDir->nativePath();
}

void frmMain::driveChange(const QString& root) {
  const std::string remembered = m_oDir->nativePath();
  if (m_oDir->setPath(root)) return;
  // Not ready or gone: back to the folder shown, then to the root drive.
  m_oDir->setNativePath(remembered);
  if (root != "/") m_oDrive->selectDrive("/");
}

void frmMain::folderToolbarClick(int index) {
  switch (index) {
    case 1: m_oDir->setPath(m_settings.gameFolder); break;  // an empty or missing folder changes nothing
    case 2: m_oDir->setPath(m_options.programFolder); break;
    case 3: m_oDir->setPath(m_settings.shortcutPath.isEmpty() ? m_options.programFolder : m_settings.shortcutPath); break;
    case 5:
      // At the root nothing happens.
      if (m_oDir->nativePath() != "/") m_oDir->setNativePath(m_oDir->nativePath() + "/..");
      break;
    default: break;
  }
}

// ---- close

void frmMain::closeEvent(QCloseEvent* event) {
  if (!leaveArchive()) {
    event->ignore();
    return;
  }
  m_sound->closeForWindow();
  savePlacement();
  event->accept();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      (watched == m_panels[0] || watched == m_panels[1] || watched == m_fileNamePanel)) {
    showCredit();
    return true;
  }
  if (watched == m_memberPane && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) showMemberCount();
  if (event->type() == QEvent::KeyPress && watched == m_tReport && reportKeyDown(static_cast<QKeyEvent*>(event)->key()))
    return true;  // the page turned: the pane does not scroll the new page too
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace zen::explorer
