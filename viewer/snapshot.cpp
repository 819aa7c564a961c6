/*
 * Turns the command line after the program's name into SnapshotOptions, then makes the picture:
 * the model is loaded through the same Scene::InitScene the window uses, drawn once by an
 * OffscreenRenderer, encoded as PNG in memory and written whole to the output path. Each failing
 * stage writes one message to `err` and returns 1, so a stage runs only after every earlier one
 * succeeded; 0 means the file was written.
 */
#include "viewer/snapshot.h"

#include <QBuffer>
#include <QImageWriter>
#include <charconv>

#include "core/output_file.h"
#include "viewer/offscreen_renderer.h"

namespace zen::viewer {
namespace {

// True only when the whole text is a decimal number from 1 to kMaxSnapshotSide: "64px" fails
// because from_chars stops before the end, and "0" fails the range.
bool parseSide(std::string_view text, int& value) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && value >= 1 && value <= kMaxSnapshotSide;
}

}  // namespace

std::string parseSnapshotArguments(const std::vector<std::string>& args, SnapshotOptions& options) {
  if (args.size() < 2 || args[0] != "--snapshot") return "--snapshot needs the picture's file name";
  options.output = args[1];
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--size" || a == "--mode") {
      if (i + 1 == args.size()) return a + " needs a value";
      const std::string& value = args[++i];
      if (a == "--size") {
        // Splits at the first 'x': "800x600" gives 800 and 600, while "800x" or "x600" fail
        // because one side is empty.
        const auto x = value.find('x');
        if (x == std::string::npos || !parseSide(std::string_view(value).substr(0, x), options.width) ||
            !parseSide(std::string_view(value).substr(x + 1), options.height))
          return "--size takes WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxSnapshotSide) + ": " + value;
      } else if (value == "wireframe") {
        options.quality = RenderQuality::Wireframe;
      } else if (value == "flat") {
        options.quality = RenderQuality::Flat;
      } else if (value == "gouraud") {
        options.quality = RenderQuality::Gouraud;
      } else {
        return "--mode takes wireframe, flat or gouraud: " + value;
      }
    } else if (options.model.empty() && !(a.size() > 1 && a[0] == '-' && a[1] == '-')) {
      options.model = a;
    } else {
      return "unexpected argument: " + a;
    }
  }
  if (options.model.empty()) return "--snapshot needs a model file";
  return {};
}

int runSnapshot(const SnapshotOptions& options, std::ostream& err) {
  Scene scene;
  scene.setDeviceSize(options.width, options.height);
  models::CMeshFile meshLoader;
  const SceneLoad load = scene.InitScene(options.model, meshLoader);
  if (!load.failure.empty()) {
    err << "Gyrolume: cannot load " << options.model << ": " << load.failure << "\n";
    return 1;
  }
  // No failure yet nothing shown: buildModel found a model with zero extent and installed nothing.
  if (!load.shown) {
    err << "Gyrolume: " << options.model << " has no size to show (all its vertices are one point, or it has none)\n";
    return 1;
  }
  // After setDeviceSize, which resets the quality to Gouraud, so the chosen mode is not undone.
  scene.SetQuality(options.quality);

  OffscreenRenderer renderer;
  std::string error;
  if (!renderer.create(&error)) {
    err << "Gyrolume: " << error << "\n";
    if (!options.contextHint.empty()) err << "Gyrolume: " << options.contextHint << "\n";
    return 1;
  }
  const QImage picture = renderer.render(scene);
  // The texture notes are reported even when the picture then turns out null.
  for (const std::string& note : renderer.textureNotes()) err << "Gyrolume: " << options.model << ": " << note << "\n";
  if (picture.isNull()) {
    err << "Gyrolume: cannot draw a picture of " << options.width << "x" << options.height << "\n";
    return 1;
  }
  // Encoding into memory first means a failed encode never touches the output file.
  QBuffer encoded;
  encoded.open(QIODevice::WriteOnly);
  QImageWriter writer(&encoded, "png");
  if (!writer.write(picture)) {
    err << "Gyrolume: cannot encode the picture: " << writer.errorString().toStdString() << "\n";
    return 1;
  }
  const QByteArray& bytes = encoded.data();
  if (!core::writeWholeFile(options.output, {reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::size_t>(bytes.size())},
                            &error)) {
    err << "Gyrolume: cannot write " << options.output << ": " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace zen::viewer
