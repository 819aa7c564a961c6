#include "viewer/gl_renderer.h"

#include <climits>
#include <unordered_map>
#include <vector>

namespace zen::viewer {
namespace {

// Matrices are row-major for row vectors; handed to OpenGL as they are, they
// read as column-major transposes, so `M * v` in the shaders is `v * M`.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
uniform mat4 model;
uniform mat4 viewProjection;
uniform vec3 towardsLight;
out vec3 worldPosition;
out vec3 litColour;
void main() {
  vec4 world = model * vec4(position, 1.0);
  worldPosition = world.xyz;
  vec3 n = mat3(model) * normal;
  float len = length(n);
  litColour = vec3(len > 0.0 ? max(dot(n / len, towardsLight), 0.0) : 0.0);
  gl_Position = viewProjection * world;
}
)";

constexpr const char* kSmoothFragmentShader = R"(#version 330 core
in vec3 litColour;
out vec4 colour;
void main() { colour = vec4(litColour, 1.0); }
)";

// Flat shading: the face's own normal, from its corners in their clockwise
// (front) order, lights the whole face.
constexpr const char* kFlatGeometryShader = R"(#version 330 core
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
in vec3 worldPosition[];
uniform vec3 towardsLight;
flat out vec3 faceColour;
void main() {
  vec3 n = cross(worldPosition[1] - worldPosition[0], worldPosition[2] - worldPosition[0]);
  float len = length(n);
  vec3 c = vec3(len > 0.0 ? max(dot(n / len, towardsLight), 0.0) : 0.0);
  for (int i = 0; i < 3; ++i) {
    faceColour = c;
    gl_Position = gl_in[i].gl_Position;
    EmitVertex();
  }
  EndPrimitive();
}
)";

constexpr const char* kFlatFragmentShader = R"(#version 330 core
flat in vec3 faceColour;
out vec4 colour;
void main() { colour = vec4(faceColour, 1.0); }
)";

struct GpuVertex {
  float position[3];
  float normal[3];
};

bool build(QOpenGLShaderProgram& program, const char* geometry, const char* fragment, std::string* error) {
  bool ok = program.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) &&
            (!geometry || program.addShaderFromSourceCode(QOpenGLShader::Geometry, geometry)) &&
            program.addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) && program.link();
  if (!ok && error) *error = "the OpenGL shaders did not build: " + program.log().toStdString();
  return ok;
}

void setMatrix(QOpenGLShaderProgram& program, const char* name, const Matrix4& m) {
  program.setUniformValue(program.uniformLocation(name), QMatrix4x4(m.m.data()).transposed());
}

}  // namespace

SceneRenderer::SceneRenderer() = default;
SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::initialize(std::string* error) {
  if (!initializeOpenGLFunctions()) {
    if (error) *error = "this OpenGL context does not offer OpenGL 3.3";
    return false;
  }
  if (!build(m_smooth, nullptr, kSmoothFragmentShader, error) || !build(m_flat, kFlatGeometryShader, kFlatFragmentShader, error))
    return false;
  m_vao.create();
  m_vertices.create();
  m_indices.create();
  m_ready = true;
  return true;
}

void SceneRenderer::upload(const MeshBuilder& b) {
  // One GPU vertex per distinct (vertex, normal) pair of the corners. Most
  // vertices have a single normal: the first pair of each vertex is found
  // through a per-vertex slot, only further normals through a hash map.
  const auto& corners = b.cornerVertices();
  const auto& cornerNormals = b.cornerNormals();
  std::vector<GpuVertex> vertices;
  vertices.reserve(b.GetVertexCount());
  constexpr std::uint32_t kNone = UINT32_MAX;
  std::vector<std::uint32_t> firstNormal(b.GetVertexCount(), kNone), firstIndex(b.GetVertexCount(), kNone);
  std::unordered_map<std::uint64_t, std::uint32_t> more;
  std::vector<std::uint32_t> gpuIndex(corners.size());
  for (std::size_t c = 0; c < corners.size(); ++c) {
    const std::uint32_t v = corners[c], n = cornerNormals[c];
    std::uint32_t index;
    if (firstNormal[v] == n) {
      index = firstIndex[v];
    } else {
      const std::uint64_t key = (std::uint64_t{v} << 32) | n;
      auto it = firstNormal[v] == kNone ? more.end() : more.find(key);
      if (it != more.end()) {
        index = it->second;
      } else {
        index = static_cast<std::uint32_t>(vertices.size());
        const Vector3 p = b.vertices()[v], nn = b.normals()[n];
        vertices.push_back({{p.x, p.y, p.z}, {nn.x, nn.y, nn.z}});
        if (firstNormal[v] == kNone) {
          firstNormal[v] = n;
          firstIndex[v] = index;
        } else {
          more.emplace(key, index);
        }
      }
    }
    gpuIndex[c] = index;
  }
  // Faces as fans of triangles, corners in their order.
  std::vector<std::uint32_t> indices;
  indices.reserve(corners.size() * 3 / 2 + 3);
  for (std::size_t f = 0; f < b.GetFaceCount(); ++f) {
    const std::uint32_t begin = b.faceStart()[f], end = b.faceStart()[f + 1];
    for (std::uint32_t i = begin + 1; i + 1 < end; ++i) indices.insert(indices.end(), {gpuIndex[begin], gpuIndex[i], gpuIndex[i + 1]});
  }

  m_revision = b.revision();
  m_vertexCount = m_indexCount = 0;
  // Qt's buffers take sizes as int: a model beyond that is not drawn.
  if (vertices.size() * sizeof(GpuVertex) > INT_MAX || indices.size() * sizeof(std::uint32_t) > INT_MAX) return;
  m_vao.bind();
  m_vertices.bind();
  m_vertices.allocate(vertices.data(), static_cast<int>(vertices.size() * sizeof(GpuVertex)));
  m_indices.bind();
  m_indices.allocate(indices.data(), static_cast<int>(indices.size() * sizeof(std::uint32_t)));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), reinterpret_cast<void*>(offsetof(GpuVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
  m_vao.release();
  m_vertexCount = vertices.size();
  m_indexCount = indices.size();
}

void SceneRenderer::render(const Scene& scene) {
  glViewport(0, 0, scene.width(), scene.height());
  glClearColor(0, 0, 0, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const MeshBuilder* model = scene.visual();
  if (!m_ready || !scene.hasViewport() || !model) return;
  if (model->revision() != m_revision) upload(*model);
  if (m_indexCount == 0) return;

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Front faces run clockwise on the screen; the projection mirrors nothing.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  const RenderQuality quality = scene.quality();
  glPolygonMode(GL_FRONT_AND_BACK, quality == RenderQuality::Wireframe ? GL_LINE : GL_FILL);
  QOpenGLShaderProgram& program = quality == RenderQuality::Flat ? m_flat : m_smooth;
  program.bind();
  setMatrix(program, "model", scene.modelTransform());
  setMatrix(program, "viewProjection", scene.viewProjection());
  const Vector3 light = scene.towardsLight();
  program.setUniformValue("towardsLight", light.x, light.y, light.z);
  m_vao.bind();
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_indexCount), GL_UNSIGNED_INT, nullptr);
  m_vao.release();
  program.release();
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

}  // namespace zen::viewer
