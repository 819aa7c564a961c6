#pragma once
// frmMain, Gyrolume's main window: a toolbar, the folder pane on the left
// (location box with its folder button, the model file list, the information
// pane), a divider, the render area on the right, and a status bar with the
// progress bar over its left end.
//
// frm_main.cpp builds and lays the window out and walks folders;
// frm_main_commands.cpp loads models and runs the menu and toolbar commands.
// The scene, its loading and its mouse rules are the scene layer's (scene.h);
// the render area only draws it.
//
// A model loads on a worker thread: it reads the file and builds the new
// model (touching only the mesh loader and, queued, the progress bar) while
// the window goes on painting and answering; the finished model is put into
// the scene on the window's thread. One load runs at a time; closing the
// window asks a running load to stop and waits for it.

#include <QMainWindow>
#include <array>
#include <memory>
#include <string>
#include <thread>

#include "core/ports/dialogs.h"
#include "models/mesh_file.h"
#include "viewer/save_format.h"
#include "viewer/scene.h"
#include "viewer/viewer_layout.h"
#include "viewer/window_ports.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QRubberBand;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace zen::viewer {

class AnimationControls;
class QtProgress;
class RenderView;

// The open dialog's filters: the three of the game's models, then the other
// formats the scene reads.
inline constexpr const char* kOpenFilter =
    "X Files (*.x)|*.x|Mesh Files (*.msh)|*.msh|Animated Mesh Files (*.amh)|*.amh|"
    "OBJ Files (*.obj)|*.obj|glTF Files (*.gltf;*.glb)|*.gltf;*.glb|PLY Files (*.ply)|*.ply|"
    "STL Files (*.stl)|*.stl|3DS Files (*.3ds)|*.3ds";

class frmMain final : public QMainWindow {
  Q_OBJECT
 public:
  struct Options {
    QString programFolder;  // the program's own folder
    std::string model;      // a model to open (with its folder) once the window shows, as its path's bytes
                            // (relative to the current folder or absolute); none when empty
    // Replacements of the dialogs, for tests; the window's own Qt ones when null.
    core::FileDialog* fileDialog = nullptr;
    core::MessageBoxes* messages = nullptr;
    FolderDialog* folderDialog = nullptr;
    AboutBox* aboutBox = nullptr;
  };

  explicit frmMain(Options options, QWidget* parent = nullptr);
  ~frmMain() override;

  // ---- controls, by their names
  QToolBar* oTb() const { return m_oTb; }
  QAction* toolbarButton(int index) const { return m_toolbarButtons[index - 1]; }  // 1-based, as listed
  // The File menu's items, by name.
  struct FileMenuItems {
    QAction* open = nullptr;
    QAction* saveAs = nullptr;
    QAction* separator = nullptr;  // before Exit
    QAction* exit = nullptr;
    std::array<QAction*, 4> inOrder() const { return {open, saveAs, separator, exit}; }
  };
  // The Render menu's items, by name: one for each render mode.
  struct RenderMenuItems {
    QAction* wireframe = nullptr;
    QAction* flat = nullptr;
    QAction* gouraud = nullptr;
    // By render mode (0, 1 or 2, as setRenderMode takes it), which is also their order in the menu.
    std::array<QAction*, 3> byMode() const { return {wireframe, flat, gouraud}; }
  };
  const FileMenuItems& mnuSubFile() const { return m_mnuSubFile; }
  const RenderMenuItems& mnuSubRender() const { return m_mnuSubRender; }
  QAction* mnuAbout() const { return m_mnuAbout; }
  // Play/Pause and the time slider (in the Animation menu and the toolbar).
  AnimationControls* animationControls() const { return m_animation; }
  QStatusBar* oSB() const { return m_oSB; }
  QLabel* statusPanel(int panel) const { return m_panels[panel - 1]; }  // 1 or 2
  QProgressBar* oPB() const { return m_oPB; }
  QFrame* picImgFolder() const { return m_picImgFolder; }
  QLineEdit* txtFileLocation() const { return m_txtFileLocation; }
  QToolButton* chkDropDown() const { return m_chkDropDown; }
  QListWidget* oFile() const { return m_oFile; }
  QPlainTextEdit* lblInfo() const { return m_lblInfo; }
  QFrame* imgDivider() const { return m_imgDivider; }
  // The outline that follows the mouse while the divider is dragged.
  QRubberBand* dividerOutline() const { return m_dividerOutline; }
  RenderView* picImgMain() const { return m_picImgMain; }

  // ---- window and view state
  const Scene& scene() const { return m_scene; }
  int divider() const { return m_divider; }
  const ViewerRects& rects() const { return m_rects; }
  // The folder listed, as the file system's own bytes.
  const std::string& folder() const { return m_folder; }

  // ---- the operations of the window
  void SetViewMode(bool bFolder);  // lays the window out
  void SetUI(bool bEnable);        // enables or disables the model commands
  // Starts loading the model at `sMesh` (its path's bytes); the scene gets
  // it when loadFinished is emitted. Refused (nothing happens) while another
  // load runs.
  void InitScene(const std::string& sMesh);
  void InitScene(const QString& sMesh);  // a path that is text
  bool loading() const { return m_loading; }
  void RenderDX();
  // Sets render mode 0, 1 or 2, checks it in the Render menu and draws.
  void setRenderMode(int mode);

  // ---- folder pane
  // Each file's item keeps its name's bytes (a QByteArray) here; its text
  // is the name as it can be shown, other bytes as "\xNN".
  static constexpr int kNameRole = Qt::UserRole;
  // Lists the model files of `folder` (its path's bytes) and shows it in the
  // location box; false, with a message in the status bar and nothing
  // changed, when it cannot be read.
  bool setNativeFolder(const std::string& folder);
  bool setFolder(const QString& folder);  // a path that is text
  // Makes the file of that name (its bytes) the chosen one without loading
  // it; false when it is not listed.
  bool markFile(const std::string& name);
  // A file chosen in the list (a click, the arrow keys): loaded at once, or
  // when the running load ends.
  void selectFile();
  // Double-click or Enter: loads the chosen file again.
  void activateFile();
  void dropDownClick();
  // The divider released at `at` (in the divider's own coordinates).
  void dropDivider(QPoint at);

  // ---- commands
  void openCommand();
  void saveAsCommand();
  void aboutCommand();

 signals:
  // A load started by InitScene has ended, shown or not.
  void loadFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createActions();
  void createMenus();
  void createToolBar();
  void createStatusBar();
  void createFolderPane();
  void createRenderArea();
  void createDialogs();
  void loadWindow();
  void applyRects();
  void openStartModel();
  void toolbarClick(int index);
  void finishLoad(const std::string& sMesh, BuiltModel built);
  void stopLoad();
  void moveDividerOutline(int pointerX);
  void showFailure(const QString& text);
  void showRenderMode();
  std::string selectedPath() const;

  Options m_options;
  Scene m_scene;
  std::unique_ptr<QtProgress> m_progress;
  std::unique_ptr<models::CMeshFile> m_meshLoader;
  std::unique_ptr<core::FileDialog> m_ownFileDialog;
  std::unique_ptr<core::MessageBoxes> m_ownMessages;
  std::unique_ptr<FolderDialog> m_ownFolderDialog;
  std::unique_ptr<AboutBox> m_ownAboutBox;
  core::FileDialog* m_fileDialog = nullptr;
  core::MessageBoxes* m_messages = nullptr;
  FolderDialog* m_folderDialog = nullptr;
  AboutBox* m_aboutBox = nullptr;

  int m_divider = kStartDivider;
  ViewerRects m_rects;
  std::string m_folder;  // as the file system's own bytes
  bool m_inFolderDialog = false;  // the folder dialog's re-entry guard
  bool m_loading = false;         // a model is being loaded
  bool m_chosenWhileLoading = false;  // a file was chosen in the list during the load
  std::thread m_loadThread;       // the running load, until its end is taken
  bool m_shownOnce = false;

  QWidget* m_client = nullptr;
  QToolBar* m_oTb = nullptr;
  QAction* m_toolbarButtons[13] = {};
  FileMenuItems m_mnuSubFile;
  RenderMenuItems m_mnuSubRender;
  QAction* m_mnuAbout = nullptr;
  AnimationControls* m_animation = nullptr;
  QStatusBar* m_oSB = nullptr;
  QLabel* m_panels[2] = {};
  QProgressBar* m_oPB = nullptr;
  QFrame* m_picImgFolder = nullptr;
  QLineEdit* m_txtFileLocation = nullptr;
  QToolButton* m_chkDropDown = nullptr;
  QListWidget* m_oFile = nullptr;
  QPlainTextEdit* m_lblInfo = nullptr;
  QFrame* m_imgDivider = nullptr;
  QRubberBand* m_dividerOutline = nullptr;
  int m_dragFromX = 0;  // where in the divider the drag began
  RenderView* m_picImgMain = nullptr;
};

}  // namespace zen::viewer
