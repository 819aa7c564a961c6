// Gyrolume's window with a large model, timed in one run under Xvfb
// (bench/gyrolume_window.sh):
//   gyrolume_window_timing MODEL
// prints the longest time the window went without handling events while the
// model loaded on its worker thread (target: at most 100 ms), the first frame after the load, and
// one mouse-drag step (turn and redraw; target: at most a fifth of the first
// frame).

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/event_waits.h"
#include "viewer/frm_main.h"
#include "viewer/render_view.h"

using zen::bench::msOf;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gyrolume_window_timing MODEL\n");
    return 2;
  }
  QApplication app(argc, argv);
  zen::viewer::frmMain::Options options;
  options.programFolder = QCoreApplication::applicationDirPath();
  zen::viewer::frmMain window(options);
  window.resize(900, 650);
  window.show();

  zen::bench::EventWaits waits;
  const auto runEvents = [](int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  };
  // The window's first painting (the X server's picture of it, the OpenGL
  // context and its shaders under llvmpipe) belongs to its start, not to the
  // load: it is let run first. Then the window idles for half a second, for
  // the longest gap with nothing loading (the machine's own share).
  waits.start();
  runEvents(1500);
  waits.forget();
  runEvents(500);
  const double idleGap = waits.forget();
  // The load runs on a worker thread; this thread's event loop runs until the
  // window reports its end (the model put into the scene on this thread).
  QElapsedTimer load;
  load.start();
  QEventLoop untilLoaded;
  QObject::connect(&window, &zen::viewer::frmMain::loadFinished, &untilLoaded, &QEventLoop::quit);
  window.InitScene(QString::fromLocal8Bit(argv[1]));
  const double startMs = msOf(load);  // how long InitScene held the window
  if (window.loading()) untilLoaded.exec();
  const double longestGap = waits.end();  // with the stretch up to the end of the load
  const double loadMs = msOf(load);
  if (!window.scene().loaded()) {
    std::fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }

  zen::viewer::RenderView* view = window.picImgMain();
  QElapsedTimer first;
  first.start();
  view->grabFramebuffer();  // draws (with the upload to the GPU) and waits for the picture
  const double firstMs = msOf(first);

  std::vector<double> steps;
  for (int i = 0; i < 8; ++i) {
    const QPointF from(200, 200), to(210 + i, 205);
    QMouseEvent press(QEvent::MouseButtonPress, from, view->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QElapsedTimer step;
    step.start();
    QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    view->grabFramebuffer();
    steps.push_back(msOf(step));
    QMouseEvent release(QEvent::MouseButtonRelease, to, view->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &release);
  }
  std::sort(steps.begin(), steps.end());
  const double stepMs = steps[steps.size() / 2];
  const auto& model = *window.scene().visual();
  std::printf("model: %zu vertices, %zu faces\n", model.GetVertexCount(), model.GetFaceCount());
  std::printf("load: %.1f ms (InitScene returned after %.1f ms); longest wait for events while loading: %.1f ms (target <= 100 ms;"
              " idle window beforehand: %.1f ms)\n",
              loadMs, startMs, longestGap, idleGap);
  std::printf("first frame: %.1f ms; one drag step (turn and redraw), median of 8: %.1f ms = %.2f of the first frame (target <= 0.20)\n",
              firstMs, stepMs, stepMs / firstMs);
  return 0;
}
