#pragma once
// frmMain, ZentharRipper's main window: drive, folder and file lists, the
// report pane with its page bar, the preview (a picture viewport and the
// archive member list sharing one place), a toolbar, a status bar and the
// File, Edit and Tools menus (Edit > Find in folder: frm_main_search.cpp).
//
// Its work is split by topic: frm_main.cpp builds and lays out the window and
// walks the file system, frm_main_dispatch.cpp decides what a selected file
// is and shows it, frm_main_commands.cpp runs the menu and toolbar commands,
// the member list's sorting and the preview's and report pane's scrolling,
// frm_main_members.cpp shows archive members, frm_main_extract.cpp
// extracts and exports them and frm_main_editing.cpp edits the archive
// (ArchiveEditing holds the unsaved changes). Two parts keep their own state: the sound
// playback (SoundPlayback) and the model selected with its 3-D preview
// (ModelPreviewPane); the window tells them what was chosen.

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/ports/dialogs.h"
#include "explorer/archive_editing.h"
#include "explorer/archive_nesting.h"
#include "explorer/file_classification.h"
#include "explorer/memory_file.h"
#include "explorer/settings.h"
#include "explorer/window_layout.h"

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QTemporaryDir;
class QPlainTextEdit;
class QScrollBar;
class QTabWidget;
class QToolBar;
class QFrame;

namespace zen::core {
class CVeskFiles;
class WaveOut;
class ReportPane;
class ScrollBar;
}  // namespace zen::core
namespace zen::dump {
class CBINFile;
}  // namespace zen::dump
namespace zen::images {
class CImageFiles;
}  // namespace zen::images
namespace zen::search {
struct SearchHit;
}  // namespace zen::search

namespace zen::explorer {

class cWavPlayer;
class DriveList;
class ArchivePathBar;
class ExternalEdits;
class FileList;
class FindInFolder;
class FolderList;
class MemberCategories;
class MemberFilterBar;
class MemberPane;
class MemberPreview;
struct MemberSource;
class ModelPreview;
class ModelPreviewPane;
class MemberSplit;
class PreviewViewport;
class QtMemberList;
class ResourceScanDialog;
enum class OpenAsKind;
class QtPicture;
class QtPictureDecoder;
class ScriptRunner;
class SoundPlayback;
class frmScript;

class frmMain : public QMainWindow {
  Q_OBJECT
 public:
  struct Options {
    QString programFolder;  // the program's own folder (the "ZentharRipper" shortcut)
    QString startFolder;    // the folder shown first; the program's folder when empty
    // Replacements of the dialogs and the settings store, for tests; the
    // window's own Qt ones when null.
    core::FileDialog* fileDialog = nullptr;
    core::MessageBoxes* messages = nullptr;
    SettingsStore* settingsStore = nullptr;
    core::WaveOut* waveOut = nullptr;  // the wave output device; the sound server's when null
  };

  explicit frmMain(Options options, QWidget* parent = nullptr);
  ~frmMain() override;

  // ---- controls, by their names
  QToolBar* oToolbar() const { return m_oToolbar; }
  QToolBar* oFolderTbar() const { return m_oFolderTbar; }
  QLabel* statusPanel(int panel) const { return m_panels[panel - 1]; }  // 1 or 2
  QLabel* fileNamePanel() const { return m_fileNamePanel; }  // the selected file's name, left of panel 1
  DriveList* oDrive() const { return m_oDrive; }
  FolderList* oDir() const { return m_oDir; }
  FileList* oFile() const { return m_oFile; }
  QLabel* lInfo() const { return m_lInfo; }
  QPlainTextEdit* tReport() const { return m_tReport; }
  QScrollBar* oVScroll() const { return m_oVScroll; }
  PreviewViewport* oImg() const { return m_oImg; }
  QtPicture* oPicture() const;
  QtMemberList* oListView() const { return m_oListView; }
  // The member list with the bars above it, placed, shown and hidden as one;
  // the filter bar; the status bar's count of the members shown.
  MemberPane* memberPane() const { return m_memberPane; }
  MemberFilterBar* memberFilterBar() const { return m_memberFilter; }
  QLabel* memberCountPanel() const { return m_memberCount; }
  QFrame* fraMain() const { return m_fraMain; }
  QTabWidget* oSSTab() const { return m_oSSTab; }
  QFrame* fraDocMain() const { return m_fraDocMain; }
  // The File menu's own items, by name (the commands added later go before
  // the separator).
  struct FileMenuItems {
    QAction* open = nullptr;
    QAction* saveAs = nullptr;
    QAction* show = nullptr;
    QAction* separator = nullptr;  // before Exit
    QAction* exit = nullptr;
    std::array<QAction*, 5> inOrder() const { return {open, saveAs, show, separator, exit}; }
  };
  // The Tools menu's own items, by name (the commands added later go before
  // the separator).
  struct ToolsMenuItems {
    QAction* arcex = nullptr;
    QAction* separator = nullptr;  // before Options
    QAction* options = nullptr;
    std::array<QAction*, 3> inOrder() const { return {arcex, separator, options}; }
  };
  const FileMenuItems& mnuSubFile() const { return m_mnuSubFile; }
  const ToolsMenuItems& mnuSubTools() const { return m_mnuSubTools; }
  // Toolbar buttons by 1-based index (1 is a separator).
  QAction* toolbarButton(int index) const { return m_toolbarButtons[index - 1]; }
  QAction* folderButton(int index) const { return m_folderButtons[index - 1]; }
  cWavPlayer& oWavPlayer() const;

  // ---- window state
  int selectionKind() const { return m_selectionKind; }
  int lastSortedColumn() const { return m_lastSortedColumn; }
  ProgramSettings& settings() { return m_settings; }
  const WindowRects& rects() const { return m_rects; }

  // ---- file selection and activation
  void selectFile();
  void activateFile();
  void fileKeyPress(int code);

  // ---- commands
  void saveAs();
  void showCommand();
  void arcexCommand();
  // The extraction script window as "&Arcex" opens it, and the runner of its scripts.
  std::unique_ptr<frmScript> makeScriptWindow();
  ScriptRunner& scriptRunner();
  void optionsCommand();
  void sortMembers(int column);  // 1-based
  void saveSelectedMember();
  // The member list's current row is decoded and shown as a loose file is
  // (frm_main_members.cpp).
  void memberSelected();
  void showDecodedMember();
  // Quick view of the current member: drawn in the preview beside the member
  // list, described or shown in the report pane, or played, as activating
  // the loose file would.
  void previewMember();
  QAction* quickViewMemberAction() const { return m_quickViewMember; }
  QAction* stopSoundAction() const;
  // Extract members into a folder (frm_main_extract.cpp); the folder is asked
  // with the chooser when one is set (tests), else with a folder dialog.
  void extractMembersCommand();
  QAction* extractMembersAction() const { return m_extractMembers; }
  void setFolderChooser(std::function<QString()> chooser) { m_chooseFolder = std::move(chooser); }
  // Export the chosen members of the open archive (all when none is chosen),
  // or else the selected file (frm_main_extract.cpp).
  void exportCommand();
  QAction* exportAction() const { return m_export; }
  // The sound playback: WAV files and sound effects, loose or members.
  SoundPlayback& soundPlayback() const { return *m_sound; }
  // Models in 3-D in the preview: the preview, null before the first model
  // and where OpenGL cannot draw; "Open in Gyrolume" on the model selected.
  ModelPreviewPane& modelPreviewPane() const { return *m_modelPane; }
  ModelPreview* modelPreview() const;
  QAction* openInViewerAction() const;
  // The Gyrolume that command starts; the one beside this program unless set (tests).
  void setViewerProgram(const QString& program);
  MemberSplit* memberSplit() const { return m_memberSplit; }
  // Archives inside archives (frm_main_nesting.cpp): quick view of a member
  // that is an archive lists its members; the path bar and "back" (Backspace,
  // Alt+Up in the member list) go up again.
  const ArchiveNesting& archiveNesting() const { return m_nesting; }
  ArchivePathBar* archivePathBar() const { return m_archivePathBar; }
  QAction* archiveUpAction() const { return m_archiveUp; }
  void goUpToArchive(int depth);  // 0: the loose archive

  // ---- editing the open archive (frm_main_editing.cpp): changes are staged
  // and marked in the member list until Save archive writes them.
  struct ArchiveActions {
    QAction* replace = nullptr;  // Ctrl+R in the member list
    QAction* add = nullptr;      // Ins in the member list
    QAction* remove = nullptr;   // Del in the member list
    QAction* rename = nullptr;   // F2 in the member list
    QAction* save = nullptr;     // Ctrl+S, in the File menu
  };
  const ArchiveActions& archiveActions() const { return m_archiveActions; }
  ArchiveEditing& archiveEditing() { return m_editing; }
  void replaceMemberCommand();
  void addFilesCommand();
  void deleteMembersCommand();
  void renameMemberCommand();
  // Writes the changes and opens the archive again; false when nothing was
  // written (cancelled, refused or failed: the changes stay).
  bool saveArchiveCommand();
  // Files given from outside: each is added, or replaces the member of its
  // name once the user agrees.
  void stageFiles(const QStringList& paths);
  // Edit externally: the current member, as the file export makes of it,
  // opened in the program set in Options or the desktop's for its type; when
  // that program saves it, the window offers to put it back as Replace does.
  void editExternallyCommand();
  QAction* editExternallyAction() const { return m_editExternally; }
  // Opens a file for editing in place of the program set or the desktop's (tests).
  void setExternalOpener(std::function<bool(const QString& file)> open) { m_externalOpener = std::move(open); }
  // The rows (by arrival number) as decoded files, for dragging out.
  QMimeData* membersAsFiles(const std::vector<int>& rows);
  // The questions editing asks; each is the window's own Qt dialog unless
  // replaced (tests).
  enum class UnsavedAnswer { Save, Discard, Cancel };
  struct EditQuestions {
    std::function<QStringList(const QString& title, bool many)> files;
    std::function<std::optional<QString>(const QString& title, const QString& name)> name;
    std::function<UnsavedAnswer(const QString& text)> unsaved;
  };
  void setEditQuestions(EditQuestions questions);
  // Told the new archive's size as a save writes it, on the saving thread (tests).
  void setSaveObserver(std::function<void(std::uint64_t)> observer) { m_saveObserver = std::move(observer); }
  MemberPreview& memberPreview() const { return *m_memberPreview; }
  // Go to offset (Ctrl+G): the dump's page holding the byte asked, the byte
  // marked (frm_main_dump_place.cpp); the offset is asked with the question
  // when one is set (tests), else with an input dialog.
  void goToOffsetCommand();
  QAction* goToOffsetAction() const { return m_goToOffset; }
  void setOffsetQuestion(std::function<QString()> ask) { m_askOffset = std::move(ask); }
  QLabel* dumpPositionPanel() const { return m_dumpPosition; }
  std::optional<std::uint64_t> markedOffset() const { return m_markedOffset; }
  // File > Open as and Tools > Scan for resources (frm_main_open_as.cpp):
  // the selected file, or the member decoded under the member list's cursor,
  // shown by the chosen handler whatever its header says, or searched for
  // the resources inside it.
  void openAsCommand(OpenAsKind kind);
  void scanForResourcesCommand();
  QMenu* openAsMenu() const { return m_openAsMenu; }
  QAction* scanForResourcesAction() const { return m_scanForResources; }
  ResourceScanDialog* resourceScanDialog() const { return m_scanDialog; }
  // A page key typed in the report pane; true when it turned the dump's page.
  bool reportKeyDown(int key);
  void showCredit();

  // ---- Edit > Find in folder (frm_main_search.cpp): the search window, made
  // when first opened; a result it activates is shown in the lists.
  void findInFolderCommand();
  FindInFolder* findInFolderWindow() const { return m_findInFolder; }
  void showSearchHit(const search::SearchHit& hit);
  // Makes the member named `name` current, clearing a filter that hides it; false when there is none.
  bool selectMemberNamed(const std::string& name);

  // ---- drives, folders and folder shortcuts
  void driveChange(const QString& root);
  void folderToolbarClick(int index);  // 1-based

  // Runs the layout for the window's current size.
  void layoutWindow();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createActions();
  void createMenus();
  void createSearchActions(QMenu* edit);
  void createToolBars();
  void createStatusBar();
  void createControls();
  void readSettings();
  void loadWindow();
  void applyRects();
  void fitFolderList();
  // After the start: the folder list fits its names; a first start's window
  // widens by as much as the screen allows.
  void fitToStartFolder();
  void fitInfoCaption();
  // Opens the window where it was when last closed, or at a first start's size.
  void restorePlacement();
  void savePlacement();
  // The window size at which the report pane shows a whole dump line.
  QSize wholeDumpLineSize() const;

  // The selected file's path, as the file system's bytes.
  std::string fullPath() const;
  void setSaveEnabled(bool on);
  void setShowEnabled(bool on);
  void setArcexEnabled(bool on);
  void showTextFile(const std::string& path);
  void afterSave();
  void folderChanged();
  // Empties the preview picture and the member list.
  void clearFilePanes();
  void connectMemberPreview();
  // The dump's place in the status bar and its marked byte (frm_main_dump_place.cpp).
  void createDumpPlace();
  bool dumpShown();
  void showDumpPlace();
  void forgetDumpMark();
  // The member list's filter (frm_main_filter.cpp).
  void createMemberFilter();
  void findMemberCategories();
  void showMemberCount();
  // The line a summary of `chosen` members starts with while a filter is set; "" without one.
  QString memberFilterNote(int chosen) const;
  // Archives inside archives (frm_main_nesting.cpp).
  void connectNesting();
  // Opens the decoded current member as a level when it is an archive; false
  // when it is none (quick view then shows it as it shows any member).
  bool openNestedArchive();
  void showArchiveLevel();
  // Closes every level and hides the path bar.
  void dropNesting();
  // True, saying why, while the archive shown is inside another.
  bool refuseNestedEdit();
  void createOpenAsCommands();
  void updateOpenAsCommands();
  struct OpenAsTarget;
  std::optional<OpenAsTarget> openAsTarget() const;
  void showAs(OpenAsKind kind, const OpenAsTarget& target);
  bool showResourceAs(OpenAsKind kind, const OpenAsTarget& target);
  bool showPictureAs(OpenAsKind kind, const OpenAsTarget& target);
  void createEditActions();
  void updateEditActions();
  // The member list shows the edit as it stands.
  void showEditedRows();
  // Starts editing the archive the member list now shows, unless it is the
  // one being edited.
  void beginArchiveEdit(const std::string& path);
  // Whether the archive with unsaved changes may be left: true once saved or
  // discarded, or when there is nothing to save; false to stay.
  bool leaveArchive();
  // False, saying why, when the archive shown cannot be edited.
  bool canEdit();
  bool writeArchive();
  // Where row `row`'s bytes come from; none for a deleted row or one whose
  // sizes name no data.
  std::optional<MemberSource> memberSource(int row);
  // What a file chosen for row `row` becomes: the file as it is, or a
  // standard file converted back to the member's format; none (the user told
  // why) when it cannot be.
  std::optional<archive::MemberContent> contentForMember(int row, const std::string& path);
  void reopenArchive();
  void reportEditProblems(const std::string& problems, const char* title);
  // Whether `command`, which reads the archive on disk, should go on while
  // the archive has unsaved changes (the user is asked).
  bool goOnWithoutChanges(const char* command);
  // Saves the chosen member, decoded, when an unsaved edit gave it new
  // content or a new name (the archive's handler knows only the archive on
  // disk); false, having done nothing, for any other member.
  bool saveChangedMember();
  void externalFileSaved(const std::string& file, const std::string& archivePath, const std::string& memberName);
  // Makes the model at `path` (a loose file, or `member`'s in-memory file)
  // the one "Open in Gyrolume" opens, and shows it in the preview; where
  // there is none, an activation (`activated`) says why in the status bar.
  void previewModel(const std::string& path, const std::string& name, const SharedFd& member, bool activated);
  void showSelectedModel(bool activated);

  core::CVeskFiles& registry();
  images::CImageFiles& imageFiles();
  dump::CBINFile& binFile();

  Options m_options;
  ProgramSettings m_settings;
  std::unique_ptr<SettingsStore> m_ownStore;
  SettingsStore* m_store = nullptr;
  std::unique_ptr<core::FileDialog> m_ownFileDialog;
  std::unique_ptr<core::MessageBoxes> m_ownMessages;
  core::FileDialog* m_fileDialog = nullptr;
  core::MessageBoxes* m_messages = nullptr;

  int m_selectionKind = kMeshOrNothing;
  std::string m_panesFile;  // the file the preview and the member list show; empty when none
  int m_lastSortedColumn = 1;
  WindowRects m_rects;
  bool m_firstStart = false;  // no placement was restored
  bool m_inLayout = false;

  QToolBar* m_oToolbar = nullptr;
  QToolBar* m_oFolderTbar = nullptr;
  QLabel* m_panels[2] = {};
  QLabel* m_fileNamePanel = nullptr;
  QFrame* m_fraMain = nullptr;
  QTabWidget* m_oSSTab = nullptr;
  QFrame* m_fraDocMain = nullptr;
  DriveList* m_oDrive = nullptr;
  FolderList* m_oDir = nullptr;
  FileList* m_oFile = nullptr;
  QLabel* m_lInfo = nullptr;
  QPlainTextEdit* m_tReport = nullptr;
  QScrollBar* m_oVScroll = nullptr;
  PreviewViewport* m_oImg = nullptr;
  QtMemberList* m_oListView = nullptr;
  MemberPane* m_memberPane = nullptr;
  MemberFilterBar* m_memberFilter = nullptr;
  MemberCategories* m_memberCategories = nullptr;
  std::uint64_t m_categoriesVersion = 0;  // the rows the categories are being found for
  QLabel* m_memberCount = nullptr;
  QAction* m_filterMembers = nullptr;
  QLabel* m_dumpPosition = nullptr;
  QAction* m_goToOffset = nullptr;
  std::function<QString()> m_askOffset;
  std::optional<std::uint64_t> m_markedOffset;  // the byte Go to offset marked in the file or member dumped
  FileMenuItems m_mnuSubFile;
  ToolsMenuItems m_mnuSubTools;
  QAction* m_toolbarButtons[4] = {};
  QAction* m_folderButtons[5] = {};
  ScriptRunner* m_scriptRunner = nullptr;  // runs the extraction scripts in the background

  SoundPlayback* m_sound = nullptr;
  ModelPreviewPane* m_modelPane = nullptr;
  MemberPreview* m_memberPreview = nullptr;  // the selected member, decoded
  MemberSplit* m_memberSplit = nullptr;      // the member list beside the preview
  ArchiveNesting m_nesting;                  // the archives open inside the loose one
  bool m_quickViewAsked = false;             // the preview shown was asked for, not following the cursor
  ArchivePathBar* m_archivePathBar = nullptr;
  QAction* m_archiveUp = nullptr;
  QAction* m_quickViewMember = nullptr;
  QAction* m_extractMembers = nullptr;
  QAction* m_export = nullptr;
  QString askFolder(const QString& title);
  ArchiveEditing m_editing;
  ArchiveActions m_archiveActions;
  EditQuestions m_questions;
  std::function<void(std::uint64_t)> m_saveObserver;
  std::unique_ptr<QTemporaryDir> m_dragFolder;  // decoded members dragged out
  int m_drags = 0;
  QAction* m_editExternally = nullptr;
  ExternalEdits* m_externalEdits = nullptr;
  std::function<bool(const QString&)> m_externalOpener;
  bool m_returningToArchive = false;  // the folder list goes back to the archive kept
  // A save runs on its thread, the saved archive is being opened again, or an
  // external edit's question is open: an external edit saved meanwhile waits
  // its turn.
  bool m_editBusy = false;
  std::function<QString()> m_chooseFolder;
  QMenu* m_openAsMenu = nullptr;
  QAction* m_scanForResources = nullptr;
  ResourceScanDialog* m_scanDialog = nullptr;
  SharedFd m_openAsHeld;  // the bytes of a scanned resource on show
  void showMemberPreview();
  std::unique_ptr<core::ReportPane> m_reportPane;
  std::unique_ptr<core::ScrollBar> m_pageBar;
  std::unique_ptr<QtPictureDecoder> m_decoder;
  // The handler objects, each made when first needed and kept for the window's life.
  std::unique_ptr<core::CVeskFiles> m_registry;
  std::unique_ptr<images::CImageFiles> m_imageFiles;
  std::unique_ptr<dump::CBINFile> m_binFile;
  FindInFolder* m_findInFolder = nullptr;
  // The members of a search hit's chain still to open, innermost last.
  std::vector<std::string> m_hitMembersLeft;
  void followSearchHit();
};

}  // namespace zen::explorer
