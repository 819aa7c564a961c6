#include "viewer/scene.h"

#include <cmath>

namespace zen::viewer {

RenderQuality qualityOfMode(int mode) {
  switch (mode) {
    case 0: return RenderQuality::Wireframe;
    case 1: return RenderQuality::Flat;
    default: return RenderQuality::Gouraud;
  }
}

Scene::Scene() = default;
Scene::~Scene() = default;

SceneLoad Scene::InitScene(const std::string& sMesh, models::CMeshFile& meshLoader) { return install(buildModel(sMesh, meshLoader)); }

BuiltModel Scene::buildModel(const std::string& sMesh, models::CMeshFile& meshLoader) {
  BuiltModel built;
  built.folder = std::filesystem::path(sMesh).parent_path();
  SceneLoad& result = built.report;
  auto builder = std::make_unique<models::MeshBuilder>();
  if (meshLoader.Initialize(sMesh)) {
    result.meshFile = true;
    meshLoader.LoadWith(*builder);
    if (!meshLoader.loadFailure().empty() && builder->GetFaceCount() == 0) {  // a count that lies left nothing to show
      result.failure = "the mesh is damaged: " + meshLoader.loadFailure();
      return built;
    }
    result.hasInfo = true;
    result.info = meshLoader.GetInformation();
    if (!meshLoader.loadFailure().empty())
      result.warning = "the mesh could not be read whole (" + meshLoader.loadFailure() + "); showing what was read";
    else if (meshLoader.skippedPolygons() > 0)
      result.warning = std::to_string(meshLoader.skippedPolygons()) + " polygons left out: their corners lie outside the vertex list";
  } else {
    std::string error;
    if (!builder->LoadFromFile(sMesh, &error, meshLoader.progress())) {
      result.failure = error;
      return built;
    }
    result.hasInfo = true;
    result.info = "Vertexes : " + std::to_string(builder->GetVertexCount()) + "\r\nPolygons : " +
                  std::to_string(builder->GetFaceCount()) + "\r\n";
  }
  builder->GenerateNormals(kCreaseAngle, true);
  const float extent = builder->GetBox().largestExtent();
  if (!std::isfinite(extent)) {  // coordinates that are no numbers give no size to scale to
    result.failure = "the model's coordinates are not all finite numbers";
    return built;
  }
  if (extent == 0) return built;
  built.scale = kModelSize / extent;
  builder->ScaleMesh(built.scale, built.scale, built.scale);
  built.builder = std::move(builder);
  return built;
}

SceneLoad Scene::install(BuiltModel built) {
  SceneLoad result = std::move(built.report);
  if (!built.builder || !result.failure.empty()) return result;
  // A new scene: root, then camera, light and mesh frames; the light keeps
  // its frame's orientation and so shines along +z, as the camera looks.
  auto graph = std::make_unique<Graph>();
  graph->visual = std::move(built.builder);
  if (graph->visual->animation()) graph->pose = std::make_unique<models::ModelPose>(*graph->visual, built.scale);
  graph->folder = std::move(built.folder);
  m_graph = std::move(graph);
  m_cameraPosition = kStartCamera;
  placeCamera();
  result.shown = true;
  return result;
}

void Scene::setDeviceSize(int width, int height) {
  m_width = width > 0 ? width : 1;
  m_height = height > 0 ? height : 1;
  m_quality = RenderQuality::Gouraud;
}

models::Matrix4 Scene::modelTransform() const { return m_graph ? m_graph->mesh.worldTransform() : models::Matrix4{}; }

models::Matrix4 Scene::viewProjection() const {
  const models::Matrix4 view = m_graph ? m_graph->camera.worldTransform().affineInverse() : models::Matrix4{};
  // Camera coordinates (left-handed, looking along +z) to clip coordinates:
  // x and y scaled so that `field` at distance 1 reaches the edge of the
  // longer side (the shorter one keeps the same scale), z from the front to
  // the back plane onto -1..1, w the distance.
  const Projection& p = m_projection;
  const float aspect = static_cast<float>(m_width) / static_cast<float>(m_height);
  const float sx = (aspect >= 1 ? 1.0f : 1.0f / aspect) / p.field;
  const float sy = (aspect >= 1 ? aspect : 1.0f) / p.field;
  models::Matrix4 clip;
  clip.m = {sx, 0, 0, 0,  //
            0, sy, 0, 0,  //
            0, 0, (p.back + p.front) / (p.back - p.front), 1,
            0, 0, -2 * p.back * p.front / (p.back - p.front), 0};
  return view * clip;
}

models::Vector3 Scene::towardsLight() const {
  const models::Vector3 along = m_graph ? m_graph->light.worldTransform().transformDirection({0, 0, 1}) : models::Vector3{0, 0, 1};
  return normalized(along) * -1.0f;
}

void Scene::mouseDown(float x, float y) {
  if (!loaded()) return;
  m_held = true;
  m_lastX = static_cast<std::int16_t>(std::lround(x));
  m_lastY = static_cast<std::int16_t>(std::lround(y));
}

bool Scene::mouseMove(unsigned buttons, float xf, float yf) {
  if (!loaded() || !m_held || buttons == 0) return false;
  const auto x = static_cast<std::int16_t>(std::lround(xf));
  const auto y = static_cast<std::int16_t>(std::lround(yf));
  if (buttons & mouse_button::kLeft) {
    if (m_rotate) {
      trackball(x, y);
    } else {
      if (x > m_lastX) m_cameraPosition.x -= 0.05f;
      if (x < m_lastX) m_cameraPosition.x += 0.05f;
      if (y > m_lastY) m_cameraPosition.y += 0.05f;
      if (y < m_lastY) m_cameraPosition.y -= 0.05f;
      placeCamera();
      m_lastX = x;
      m_lastY = y;
    }
  } else {
    if (y > m_lastY) m_cameraPosition.z += 0.2f;
    if (y < m_lastY) m_cameraPosition.z -= 0.2f;
    placeCamera();
    m_lastY = y;
  }
  return true;
}

void Scene::trackball(int x, int y) {
  const auto dx = static_cast<std::int16_t>(x - m_lastX);
  const auto dy = static_cast<std::int16_t>(y - m_lastY);
  m_lastX = static_cast<std::int16_t>(x);
  m_lastY = static_cast<std::int16_t>(y);
  const double r = std::sqrt(double(dx) * dx + double(dy) * dy);
  const double d = std::sqrt(r * r + 2500);  // a trackball of 50 pixels
  if (r == 0 || d == 0) return;
  const auto angle = static_cast<float>(r / d);
  const models::Vector3 axisInCamera{static_cast<float>(-dy / r), static_cast<float>(-dx / r), 0};
  // The axis, a direction in camera coordinates, as a direction in the
  // model's: both its tip and the camera's origin go through the world.
  const Frame& camera = m_graph->camera;
  Frame& mesh = m_graph->mesh;
  const models::Vector3 tip = mesh.InverseTransform(camera.Transform(axisInCamera));
  const models::Vector3 origin = mesh.InverseTransform(camera.Transform({0, 0, 0}));
  const models::Vector3 axis = tip - origin;
  mesh.AddRotation(Combine::Before, axis.x, axis.y, axis.z, angle);
}

void Scene::zoom(float dz) {
  m_cameraPosition.z += dz;
  if (m_graph) m_graph->camera.SetPosition(nullptr, 0, 0, m_cameraPosition.z);
}

}  // namespace zen::viewer
