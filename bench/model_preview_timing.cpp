// The explorer's 3-D model preview against Gyrolume, in one run under Xvfb
// (bench/model_preview.sh):
//   model_preview_timing FOLDER
// writes 50 game meshes of 100,000 triangles into FOLDER, then prints
//  - Gyrolume's window: load and first frame of the first mesh, and the
//    explorer showing the same mesh in its preview (selected, loaded, first
//    frame), the best of three each, and their ratio (target: at most 1.3);
//  - the explorer moving through the 50 meshes with the Down key at a key
//    repeat's pace: the longest wait for events (target: at most 100 ms).

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/event_waits.h"
#include "explorer/file_system_lists.h"
#include "explorer/frm_main.h"
#include "explorer/model_preview.h"
#include "mesh/mesh_writer.h"
#include "viewer/frm_main.h"
#include "viewer/render_view.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 50;
constexpr int kTriangles = 100'000;
constexpr int kRuns = 3;
constexpr int kKeyRepeatMs = 33;  // a keyboard's usual auto-repeat: 30 keys a second

using zen::bench::msOf;

// A wavy grid of 128 x 128 vertices and `kTriangles` triangles over it; `n`
// makes each file's waves its own.
void writeBenchMesh(const fs::path& path, int n) {
  zen::mesh::Mesh m;
  for (int i = 0; i < 128 * 128; ++i) {
    const float x = static_cast<float>(i % 128), y = static_cast<float>(i / 128);
    m.vertices.push_back({x, y, static_cast<float>((i * (7 + n)) % 13), 0});
    m.normals.push_back({0, 0, -1});
  }
  for (int j = 0; j < kTriangles; ++j) {
    const int at = j % (127 * 127), corner = at / 127 * 128 + at % 127;
    const bool upper = (j / (127 * 127)) % 2;
    m.polygons.push_back({{static_cast<std::int16_t>(upper ? corner + 1 : corner), static_cast<std::int16_t>(corner + 128 + upper),
                           static_cast<std::int16_t>(upper ? corner + 128 : corner + 1)},
                          0});
  }
  const auto bytes = zen::mesh::writeMesh(m);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void runEvents(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Gyrolume's window: InitScene until the model is in the scene, then the first frame.
// The last first frame drawn (ms), of the time measured.
double g_frameMs = 0;

double viewerLoadAndFirstFrame(zen::viewer::frmMain& window, const QString& model) {
  QElapsedTimer t;
  t.start();
  QEventLoop untilLoaded;
  QObject::connect(&window, &zen::viewer::frmMain::loadFinished, &untilLoaded, &QEventLoop::quit);
  window.InitScene(model);
  if (window.loading()) untilLoaded.exec();
  QElapsedTimer frame;
  frame.start();
  window.picImgMain()->grabFramebuffer();
  g_frameMs = msOf(frame);
  return window.scene().loaded() ? msOf(t) : -1;
}

// The explorer: the file selected, its preview loaded, the first frame.
double previewLoadAndFirstFrame(zen::explorer::frmMain& window, const std::string& name) {
  zen::explorer::ModelPreview* preview = window.modelPreview();
  preview->clear();
  window.oFile()->setCurrentNativeFile({});
  QElapsedTimer t;
  t.start();
  QEventLoop untilLoaded;
  QObject::connect(preview, &zen::explorer::ModelPreview::loadFinished, &untilLoaded, &QEventLoop::quit);
  window.oFile()->setCurrentNativeFile(name);
  window.selectFile();
  if (preview->loading()) untilLoaded.exec();
  QElapsedTimer frame;
  frame.start();
  preview->view()->grabFramebuffer();
  g_frameMs = msOf(frame);
  return preview->isVisible() ? msOf(t) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: model_preview_timing FOLDER\n");
    return 2;
  }
  const fs::path folder = argv[1];
  fs::create_directories(folder);
  std::vector<std::string> names;
  for (int n = 0; n < kFiles; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "mesh%02d.msh", n);
    writeBenchMesh(folder / name, n);
    names.push_back(name);
  }
  QApplication app(argc, argv);

  zen::viewer::frmMain::Options viewerOptions;
  viewerOptions.programFolder = QString::fromStdString(folder.string());
  zen::viewer::frmMain viewer(viewerOptions);
  viewer.resize(900, 650);
  viewer.show();
  zen::explorer::frmMain::Options explorerOptions;
  explorerOptions.programFolder = QCoreApplication::applicationDirPath();
  explorerOptions.startFolder = QString::fromStdString(folder.string());
  zen::explorer::frmMain explorer(explorerOptions);
  explorer.show();
  runEvents(1500);  // both windows' first painting and OpenGL set-up belong to their start
  // The preview made and its render area set up once, as on the first model shown.
  explorer.oFile()->setCurrentNativeFile(names[1]);
  explorer.selectFile();
  if (!explorer.modelPreview()) {
    std::fprintf(stderr, "the explorer has no 3-D preview here\n");
    return 1;
  }
  previewLoadAndFirstFrame(explorer, names[1]);

  const QString first = QString::fromStdString((folder / names[0]).string());
  double viewerBest = 1e300, previewBest = 1e300, viewerFrame = 0, previewFrame = 0;
  for (int run = 0; run < kRuns; ++run) {  // alternated, so both meet the same machine
    if (const double ms = viewerLoadAndFirstFrame(viewer, first); ms < viewerBest) viewerBest = ms, viewerFrame = g_frameMs;
    if (const double ms = previewLoadAndFirstFrame(explorer, names[0]); ms < previewBest) previewBest = ms, previewFrame = g_frameMs;
  }
  if (viewerBest < 0 || previewBest < 0) {
    std::fprintf(stderr, "cannot load %s\n", names[0].c_str());
    return 1;
  }
  std::printf("%d triangles: Gyrolume load and first frame %.1f ms (frame %.1f); explorer preview %.1f ms (frame %.1f)"
              " = %.2f x (target <= 1.30)\n",
              kTriangles, viewerBest, viewerFrame, previewBest, previewFrame, previewBest / viewerBest);

  // Down through the list at a key repeat's pace, with a timer that should
  // fire every 5 ms: the gaps between its ticks are how long events waited.
  explorer.oFile()->setFocus();
  explorer.oFile()->setCurrentNativeFile(names[0]);
  explorer.selectFile();
  zen::bench::EventWaits waits;
  // The window idle first: the longest gap with nothing to do is the machine's own share.
  waits.start();
  runEvents(500);
  const double idleGap = waits.forget();
  int pressed = 0;
  double longestKey = 0;  // the longest a key press itself held the window (selection, dump, preview start)
  QTimer keys;
  keys.setInterval(kKeyRepeatMs);
  QObject::connect(&keys, &QTimer::timeout, [&] {
    QElapsedTimer key;
    key.start();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(explorer.oFile(), &down);
    longestKey = std::max(longestKey, msOf(key));
    if (++pressed == kFiles - 1) keys.stop();
  });
  QElapsedTimer all;
  all.start();
  waits.forget();
  keys.start();
  QEventLoop untilDone;
  QTimer check;
  check.setInterval(5);
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (pressed == kFiles - 1 && !explorer.modelPreview()->loading()) untilDone.quit();
  });
  check.start();
  untilDone.exec();
  explorer.modelPreview()->view()->grabFramebuffer();
  const double longestGap = waits.end();
  const bool last = explorer.oFile()->nativeFileName() == names.back() && explorer.modelPreview()->isVisible();
  std::printf("%d meshes with the Down key every %d ms: longest wait for events %.1f ms (target <= 100 ms; idle window"
              " beforehand: %.1f ms; the longest key press %.1f ms); the last one shown %.1f ms after the first key%s\n",
              kFiles, kKeyRepeatMs, longestGap, idleGap, longestKey, msOf(all), last ? "" : " (NOT SHOWN)");
  return last ? 0 : 1;
}
