// Gyrolume's load and first frame, timed in one run (bench/gyrolume_vs_assimp.sh
// runs it under Xvfb and compares with `assimp info`):
//   gyrolume_first_frame MODEL          loads MODEL as the window does, draws the
//                                       first frame, then redraws it; prints ms
//   gyrolume_first_frame --make OUT.x   writes a torus of one million triangles
//                                       as a binary .x file

#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "viewer/offscreen_renderer.h"
#include "viewer/scene.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// A torus of 1000 x 500 quads, two triangles each, shared vertices.
int makeTorus(const char* path) {
  // There are 1000 x 500 = 500,000 vertices, and two triangles per quad give 1,000,000 faces.
  constexpr int kAround = 1000, kTube = 500;
  zen::models::MeshBuilder b;
  for (int i = 0; i < kAround; ++i)
    for (int j = 0; j < kTube; ++j) {
      // u goes round the main ring and v round the tube. r = 3 + cos v is the distance from the y
      // axis, giving a ring of radius 3 with a tube of radius 1.
      const float u = 6.2831853f * i / kAround, v = 6.2831853f * j / kTube;
      const float r = 3 + std::cos(v);
      b.AddVertex(r * std::cos(u), std::sin(v), r * std::sin(u));
      // The normal points away from the tube's centre line. It has unit length because
      // cos²v·(cos²u + sin²u) + sin²v = 1.
      b.AddNormal(std::cos(v) * std::cos(u), std::sin(v), std::cos(v) * std::sin(u));
    }
  // Indices follow the order in which vertices were added, i * 500 + j. The modulo closes the
  // seams, so at(1000, 0) is 0, the first vertex again.
  const auto at = [](int i, int j) { return static_cast<std::uint32_t>((i % kAround) * kTube + (j % kTube)); };
  for (int i = 0; i < kAround; ++i)
    for (int j = 0; j < kTube; ++j)
      for (auto tri : {std::array{at(i, j), at(i, j + 1), at(i + 1, j + 1)}, std::array{at(i, j), at(i + 1, j + 1), at(i + 1, j)}}) {
        auto face = b.CreateFace();
        // Each vertex got exactly one normal when it was added, so the same index serves both.
        for (std::uint32_t v : tri) face.AddVertexAndNormalIndexed(v, v);
      }
  std::string error;
  if (!b.Save(path, zen::models::XFormat::Binary, zen::models::save_what::kAll, &error)) {
    std::fprintf(stderr, "%s: %s\n", path, error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --make needs exactly two arguments. Any other count except a single MODEL is a usage error,
  // exit code 2.
  if (argc == 3 && std::string(argv[1]) == "--make") return makeTorus(argv[2]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: gyrolume_first_frame MODEL | --make OUT.x\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  zen::viewer::OffscreenRenderer renderer;
  std::string error;
  if (!renderer.create(&error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  zen::viewer::Scene scene;
  scene.setDeviceSize(640, 480);
  zen::models::CMeshFile loader;

  const auto t0 = Clock::now();
  const zen::viewer::SceneLoad load = scene.InitScene(argv[1], loader);
  const double loadMs = msSince(t0);
  // An empty failure with nothing shown means the load worked but the model has no extent to
  // frame.
  if (!load.shown) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1],
                 load.failure.empty() ? "the model has no size to show" : load.failure.c_str());
    return 1;
  }
  const auto t1 = Clock::now();
  renderer.draw(scene);
  const double firstDrawMs = msSince(t1);
  std::vector<double> redraws;
  for (int i = 0; i < 5; ++i) {
    const auto t = Clock::now();
    renderer.draw(scene);
    redraws.push_back(msSince(t));
  }
  // With five redraws sorted, redraws[2] is the median.
  std::sort(redraws.begin(), redraws.end());
  std::printf("model: %zu vertices, %zu faces\n", scene.visual()->GetVertexCount(), scene.visual()->GetFaceCount());
  std::printf("load: %.0f ms, first draw: %.0f ms, load + first frame: %.0f ms, redraw (median of 5): %.1f ms\n", loadMs,
              firstDrawMs, loadMs + firstDrawMs, redraws[2]);
  std::printf("context: %s\n", renderer.description().c_str());
  return 0;
}
