#pragma once
// `Gyrolume --snapshot OUT.png [--size WxH] [--mode wireframe|flat|gouraud]
// MODEL`: loads the model as the window does (camera, scale, light), draws
// one frame without a window and writes it as a PNG picture.

#include <ostream>
#include <string>
#include <vector>

#include "viewer/scene.h"

namespace zen::viewer {

struct SnapshotOptions {
  std::string output;
  std::string model;
  int width = 640;
  int height = 480;
  RenderQuality quality = RenderQuality::Gouraud;
  // Said after the reason when no OpenGL context can be made (what to try
  // instead); a model that cannot be loaded never gets it.
  std::string contextHint;
};

// The largest picture side accepted.
inline constexpr int kMaxSnapshotSide = 8192;

// Reads the arguments after the program's name (the first is "--snapshot").
// Empty on success, else what is wrong with them.
std::string parseSnapshotArguments(const std::vector<std::string>& args, SnapshotOptions& options);

// Draws and writes the picture; needs a QGuiApplication. Returns the exit
// status, with a message on `err` for every failure.
int runSnapshot(const SnapshotOptions& options, std::ostream& err);

}  // namespace zen::viewer
