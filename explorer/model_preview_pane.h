#pragma once
// The model selected in the explorer (a game mesh or a `.x` model, loose or
// an archive member) and what is done with it: its 3-D preview over the
// picture viewport (a ModelPreview, made with the first model, so that the
// window starts as it did without: an OpenGL widget makes its window draw
// through OpenGL) and "Open in Gyrolume".
//
// Where OpenGL cannot draw there is no preview, and the reason is told in
// the status bar panel when asked; the model is still selected for Gyrolume.
// The window decides where the preview shows and when a model is selected.

#include <QObject>
#include <QString>
#include <string>

#include "explorer/memory_file.h"

class QAction;
class QLabel;
class QWidget;

namespace zen::explorer {

class ModelPreview;

class ModelPreviewPane final : public QObject {
  Q_OBJECT
 public:
  // The preview covers `viewport`; messages go to `statusPanel`. "Open in
  // Gyrolume" belongs to `window`.
  ModelPreviewPane(QWidget* window, QWidget* viewport, QLabel* statusPanel);

  // The preview: null before the first model and where OpenGL cannot draw.
  ModelPreview* preview() const { return m_preview; }
  // The preview, made with the first model that asks; null where OpenGL
  // cannot draw.
  ModelPreview* ensurePreview();
  // Whether the preview was asked for (made, or found unavailable).
  bool previewAsked() const { return m_tried; }
  // Says in the status bar panel, after what it says, why there is no
  // preview (once).
  void sayUnavailable();

  // ---- the model selected
  // Makes the model at `path` (a loose file, or `member`'s in-memory file)
  // the selected one, and enables "Open in Gyrolume".
  void select(const std::string& path, const std::string& name, const SharedFd& member);
  // No model is selected; the preview stops loading and hides.
  void forget();
  bool isSelected(const std::string& path) const { return !m_path.empty() && m_path == path; }
  // Whether the selected model is the in-memory file `member` (never when
  // `member` holds no file).
  bool isSelectedMember(const SharedFd& member) const {
    return !m_path.empty() && member.get() >= 0 && m_member.get() == member.get();
  }
  // Whether the preview shows, or is loading, the selected model at `path`.
  bool shows(const std::string& path) const;
  // Loads the selected model into the preview (made before).
  void showSelected();

  // ---- "Open in Gyrolume"
  QAction* openInViewerAction() const { return m_openInViewer; }
  void openInViewer();
  // The Gyrolume started; the one beside this program unless set (tests).
  void setViewerProgram(const QString& program) { m_viewerProgram = program; }

 private:
  void say(const QString& why);

  QWidget* m_viewport;
  QLabel* m_panel;
  ModelPreview* m_preview = nullptr;  // over the viewport; null without OpenGL
  bool m_tried = false;               // whether OpenGL was asked
  QString m_unavailable;              // why there is no preview
  QAction* m_openInViewer = nullptr;
  QString m_viewerProgram;
  std::string m_path;  // the model selected; "" when none
  std::string m_name;
  SharedFd m_member;   // a member's in-memory file, while it is the model
};

}  // namespace zen::explorer
