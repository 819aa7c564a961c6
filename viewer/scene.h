#pragma once
// The viewer's 3-D view without its drawing: the scene (a root frame with a
// camera, a light and the model's frame), the viewport, the device's render
// quality, loading a model into the scene, and the mouse and toolbar rules
// that move the camera and turn the model. The OpenGL drawing (gl_renderer.h)
// only reads it, so every rule here is tested without a screen.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "models/mesh_builder.h"
#include "models/mesh_file.h"
#include "models/model_pose.h"
#include "viewer/frame.h"

namespace zen::viewer {

// The device's render qualities, with the retained-mode values.
enum class RenderQuality { Wireframe = 64, Flat = 136, Gouraud = 137 };
// Render modes 0, 1 and 2 of the Render menu.
RenderQuality qualityOfMode(int mode);

// The viewport's projection: the retained-mode defaults. `field` is the
// half-size of the view at distance 1 along the render area's longer side.
struct Projection {
  float field = 0.5f;
  float front = 1.0f;
  float back = 100.0f;
};

// Mouse buttons held during a move.
namespace mouse_button {
inline constexpr unsigned kLeft = 1;
inline constexpr unsigned kRight = 2;
inline constexpr unsigned kMiddle = 4;
}  // namespace mouse_button

// What one InitScene did, for the window to show.
struct SceneLoad {
  bool shown = false;     // a model of non-zero size is now in the scene and was drawn
  bool meshFile = false;  // the file was a game mesh, loaded by the mesh loader
  bool hasInfo = false;   // the information pane's new text is in `info`: the game
  std::string info;       // mesh's description, or the other models' counts
  std::string failure;    // why nothing was loaded (for the status bar); empty otherwise
  std::string warning;    // a model shown with a fault (a mesh body cut short, faces left out)
};

// A model read from a file and made ready for the scene (normals made
// again, scaled to the scene's size), not yet in it: the slow half of a
// load, which may run on another thread than the scene's.
struct BuiltModel {
  SceneLoad report;                      // `shown` is set by Scene::install
  std::unique_ptr<models::MeshBuilder> builder;  // null when there is nothing to show
  std::filesystem::path folder;          // the model file's folder, where its textures lie
  float scale = 1;                       // how much the builder was scaled to the scene's size
};

class Scene {
 public:
  // The camera's place after every load.
  static constexpr models::Vector3 kStartCamera{0, 0, -4};
  // The crease angle of the normals made on loading (3.14 / 4 radians).
  static constexpr float kCreaseAngle = 0.785f;
  // A loaded model's largest extent.
  static constexpr float kModelSize = 1.5f;

  Scene();
  ~Scene();

  // Loads a model file into a new scene: a game mesh through `meshLoader`,
  // anything else through the mesh builder's model reader. The normals are
  // made again with the crease angle, and a model of non-zero size is scaled
  // to kModelSize about its own origin and put in the scene, with the camera
  // at kStartCamera and the model unturned.
  //
  // A file that cannot be loaded, or a model without size, changes nothing
  // in the scene: the previous model, camera and turn stay as they were.
  // It is buildModel followed by install.
  SceneLoad InitScene(const std::string& sMesh, models::CMeshFile& meshLoader);
  // The slow half: reads the file and makes the model ready. It touches no
  // scene, only `meshLoader` (and its progress bar), so it may run on a
  // worker thread while the scene is drawn and turned.
  static BuiltModel buildModel(const std::string& sMesh, models::CMeshFile& meshLoader);
  // The quick half: a built model with a builder becomes the scene's, with
  // a new scene around it; the report comes back with `shown` set when it did.
  SceneLoad install(BuiltModel built);

  // The scene-loaded flag: a model has been shown; enables mouse handling.
  // A load that fails keeps the scene before it, so a model has been shown
  // exactly when there is a scene.
  bool loaded() const { return m_graph != nullptr; }
  // False before the first model: no camera, nothing to draw through.
  bool hasViewport() const { return m_graph != nullptr; }

  // The frames; only while hasViewport().
  const Frame& root() const { return m_graph->root; }
  const Frame& camera() const { return m_graph->camera; }
  const Frame& light() const { return m_graph->light; }
  const Frame& meshFrame() const { return m_graph->mesh; }
  Frame& meshFrame() { return m_graph->mesh; }
  // The builder attached to the mesh frame; null before the first model.
  const models::MeshBuilder* visual() const { return m_graph ? m_graph->visual.get() : nullptr; }
  models::MeshBuilder* visual() { return m_graph ? m_graph->visual.get() : nullptr; }
  // A model with an animation: its pose, drawn in place of the builder's
  // vertices once a time is set. Null for a model without animation.
  const models::ModelPose* pose() const { return m_graph ? m_graph->pose.get() : nullptr; }
  models::ModelPose* pose() { return m_graph ? m_graph->pose.get() : nullptr; }
  // The folder of the model file shown, where its textures lie.
  const std::filesystem::path& modelFolder() const { return m_graph->folder; }
  // The stored camera position (the camera frame may sit elsewhere after a
  // toolbar zoom, which re-centres it).
  models::Vector3 cameraPosition() const { return m_cameraPosition; }

  // The device: render area size and quality. Setting the size is the
  // device set-up after a layout change: Gouraud quality again.
  void setDeviceSize(int width, int height);
  int width() const { return m_width; }
  int height() const { return m_height; }
  RenderQuality quality() const { return m_quality; }
  void SetQuality(RenderQuality quality) { m_quality = quality; }
  const Projection& projection() const { return m_projection; }

  // From the model's coordinates to OpenGL's clip coordinates (row vectors),
  // and the direction towards the light in world coordinates.
  models::Matrix4 modelTransform() const;
  models::Matrix4 viewProjection() const;
  models::Vector3 towardsLight() const;

  // The mouse over the render area (pixels). Moves are handled while a
  // button that went down here is held; true when the view changed and
  // should be drawn.
  void mouseDown(float x, float y);
  void mouseUp() { m_held = false; }
  bool mouseMove(unsigned buttons, float x, float y);

  // The toolbar: zoom, and the Rotate / Translate pair of which exactly one
  // is pressed (Rotate at start).
  void zoomIn() { zoom(0.2f); }
  void zoomOut() { zoom(-0.2f); }
  bool rotatePressed() const { return m_rotate; }
  bool translatePressed() const { return !m_rotate; }
  // A click gives the button its new state; the other takes the opposite.
  void clickRotate(bool pressed) { m_rotate = pressed; }
  void clickTranslate(bool pressed) { m_rotate = !pressed; }

 private:
  struct Graph {
    Frame root;
    Frame camera{&root};
    Frame light{&root};
    Frame mesh{&root};
    std::unique_ptr<models::MeshBuilder> visual;
    std::unique_ptr<models::ModelPose> pose;
    std::filesystem::path folder;
  };

  void zoom(float dz);
  void placeCamera() { m_graph->camera.SetPosition(nullptr, m_cameraPosition.x, m_cameraPosition.y, m_cameraPosition.z); }
  void trackball(int x, int y);

  std::unique_ptr<Graph> m_graph;
  models::Vector3 m_cameraPosition = kStartCamera;
  int m_width = 1, m_height = 1;
  RenderQuality m_quality = RenderQuality::Gouraud;
  Projection m_projection;
  bool m_rotate = true;
  bool m_held = false;
  std::int16_t m_lastX = 0, m_lastY = 0;
};

}  // namespace zen::viewer
