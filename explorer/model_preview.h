#pragma once
// A model (a game mesh or a `.x` file, loose or a decoded archive member)
// drawn in the preview area as Gyrolume draws it: the viewer's scene, render
// area and mouse rules (with its Rotate and Translate choice), with its three
// render modes one click away and a command that opens the model in Gyrolume.
// The menu of both opens on a right click that does not move (a right drag
// brings the model nearer or farther), the menu key, or the toolbar.
//
// The model loads on a worker thread as in the viewer (a `.x` model in the
// viewer's limited helper process), with a progress bar along the bottom.
// A new model asked for while one loads stops that load (its helper process
// ends at once; a game mesh is read to its end) and is loaded once it has
// stopped; only the last one asked for is shown. The preview lies over the
// picture viewport's inner area and follows its size.

#include <QPoint>
#include <QWidget>
#include <memory>
#include <string>
#include <thread>

#include "viewer/scene.h"

class QAction;
class QProgressBar;
class QToolBar;

namespace zen::viewer {
class QtProgress;
class RenderView;
}  // namespace zen::viewer

namespace zen::explorer {

// Whether OpenGL can draw here: a context made current on an offscreen
// surface, on a platform whose widgets can show it. False, with the reason
// for the status bar, when not.
bool modelPreviewAvailable(QString* why);

class ModelPreview final : public QWidget {
  Q_OBJECT
 public:
  // Covers `viewport`'s inner area while shown; hidden until a model loads.
  explicit ModelPreview(QWidget* viewport);
  ~ModelPreview() override;  // asks a running load to stop and waits for it

  // Shows the model at `path` (named `name` in messages) once it has
  // loaded. `keepAlive` holds what the path needs until the load ends (the
  // in-memory file of a member).
  void load(const QString& name, const std::string& path, std::shared_ptr<const void> keepAlive = {});
  // Stops a running load and hides the preview.
  void clear();
  bool loading() const { return m_running; }

  const viewer::Scene& scene() const { return m_scene; }
  viewer::RenderView* view() const { return m_view; }
  QAction* modeAction(int mode) const { return m_modes[mode]; }  // wireframe, flat, Gouraud
  QAction* rotateAction() const { return m_rotate; }
  QAction* translateAction() const { return m_translate; }
  // Sets render mode 0, 1 or 2 and draws.
  void setRenderMode(int mode);

 signals:
  // A load ended: shown, or not with `failure` saying why (empty when it was
  // replaced by a newer one, or stopped).
  void loadFinished(const QString& failure);
  // "Open in Gyrolume" was chosen on the preview.
  void openInViewerRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct Request {
    QString name;
    std::string path;
    std::shared_ptr<const void> keepAlive;
  };
  void start(Request request);
  void finish(std::uint64_t job, std::shared_ptr<viewer::BuiltModel> built);
  void stopAndWait();
  void fitViewport();
  void showMode();
  // The render area's right button: true for an event it takes.
  bool rightButtonMenu(QEvent* event);
  void showMenu(const QPoint& globalPos);

  viewer::Scene m_scene;
  QToolBar* m_toolbar = nullptr;
  viewer::RenderView* m_view = nullptr;
  QProgressBar* m_bar = nullptr;
  QAction* m_barAction = nullptr;  // shows the bar in the toolbar while a model loads
  QAction* m_modes[3] = {};
  QAction* m_rotate = nullptr;
  QAction* m_translate = nullptr;
  QAction* m_openInViewer = nullptr;
  bool m_rightClick = false;  // the right button is down and has not moved
  QPoint m_rightPressAt;
  std::unique_ptr<viewer::QtProgress> m_progress;
  std::thread m_thread;
  bool m_running = false;
  std::uint64_t m_job = 0;            // the last load asked for
  std::unique_ptr<Request> m_pending; // asked for while another ran
};

}  // namespace zen::explorer
