#include "viewer/gl_renderer.h"

#include "viewer/texture_file.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace zen::viewer {
namespace {

// Matrices are row-major for row vectors; handed to OpenGL as they are, they
// read as column-major transposes, so `M * v` in the shaders is `v * M`.
constexpr const char* kVertexShader = R"(layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 diffuse;
layout(location = 3) in vec2 textureCoord;
uniform mat4 model;
uniform mat4 viewProjection;
uniform vec3 towardsLight;
out vec3 worldPosition;
out vec3 litColour;
out vec3 ownColour;
#ifdef TEXTURED
out vec2 uv;
#endif
void main() {
#ifdef TEXTURED
  uv = textureCoord;
#endif
  vec4 world = model * vec4(position, 1.0);
  worldPosition = world.xyz;
  vec3 n = mat3(model) * normal;
  float len = length(n);
  ownColour = diffuse.rgb;
  litColour = diffuse.rgb * (len > 0.0 ? max(dot(n / len, towardsLight), 0.0) : 0.0);
  gl_Position = viewProjection * world;
}
)";

// A texture modulates the lit colour. `.x` texture coordinates start at the
// picture's top row, and so does the texture (rows uploaded top first).
constexpr const char* kSmoothFragmentShader = R"(in vec3 litColour;
out vec4 colour;
#ifdef TEXTURED
in vec2 uv;
uniform sampler2D picture;
void main() { colour = vec4(litColour * texture(picture, uv).rgb, 1.0); }
#else
void main() { colour = vec4(litColour, 1.0); }
#endif
)";

// Flat shading: the face's own normal, from its corners in their clockwise
// (front) order, lights the whole face in its first corner's colour.
constexpr const char* kFlatGeometryShader = R"(layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
in vec3 worldPosition[];
in vec3 ownColour[];
uniform vec3 towardsLight;
flat out vec3 faceColour;
#ifdef TEXTURED
in vec2 uv[];
out vec2 faceUv;
#endif
void main() {
  vec3 n = cross(worldPosition[1] - worldPosition[0], worldPosition[2] - worldPosition[0]);
  float len = length(n);
  vec3 c = ownColour[0] * (len > 0.0 ? max(dot(n / len, towardsLight), 0.0) : 0.0);
  for (int i = 0; i < 3; ++i) {
    faceColour = c;
#ifdef TEXTURED
    faceUv = uv[i];
#endif
    gl_Position = gl_in[i].gl_Position;
    EmitVertex();
  }
  EndPrimitive();
}
)";

constexpr const char* kFlatFragmentShader = R"(flat in vec3 faceColour;
out vec4 colour;
#ifdef TEXTURED
in vec2 faceUv;
uniform sampler2D picture;
void main() { colour = vec4(faceColour * texture(picture, faceUv).rgb, 1.0); }
#else
void main() { colour = vec4(faceColour, 1.0); }
#endif
)";

// Wireframe: each edge of a polygon comes as a triangle (the edge's two
// corners and the polygon's next corner, in the polygon's turning sense),
// so that the edge is drawn only when its polygon faces the camera, in the
// corners' own colours, unlit.
constexpr const char* kEdgeGeometryShader = R"(layout(triangles) in;
layout(line_strip, max_vertices = 2) out;
in vec3 ownColour[];
out vec3 edgeColour;
void main() {
  vec4 a = gl_in[0].gl_Position, b = gl_in[1].gl_Position, c = gl_in[2].gl_Position;
  if (a.w <= 0.0 || b.w <= 0.0 || c.w <= 0.0) return;
  vec2 p = a.xy / a.w, q = b.xy / b.w, r = c.xy / c.w;
  // Front faces run clockwise on the screen: a negative signed area.
  if ((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y) >= 0.0) return;
  edgeColour = ownColour[0];
  gl_Position = a;
  EmitVertex();
  edgeColour = ownColour[1];
  gl_Position = b;
  EmitVertex();
  EndPrimitive();
}
)";

constexpr const char* kEdgeFragmentShader = R"(in vec3 edgeColour;
out vec4 colour;
void main() { colour = vec4(edgeColour, 1.0); }
)";

struct GpuVertex {
  float position[3];
  float normal[3];
  std::uint8_t diffuse[4];  // red, green, blue, alpha
};

// The shaders with or without a texture: a model without textures pays
// nothing for them.
bool build(QOpenGLShaderProgram& program, const char* geometry, const char* fragment, bool textured, std::string* error) {
  const QByteArray head = QByteArray("#version 330 core\n") + (textured ? "#define TEXTURED\n" : "");
  bool ok = program.addShaderFromSourceCode(QOpenGLShader::Vertex, head + kVertexShader) &&
            (!geometry || program.addShaderFromSourceCode(QOpenGLShader::Geometry, head + geometry)) &&
            program.addShaderFromSourceCode(QOpenGLShader::Fragment, head + fragment) && program.link();
  if (!ok && error) *error = "the OpenGL shaders did not build: " + program.log().toStdString();
  return ok;
}

void setMatrix(QOpenGLShaderProgram& program, const char* name, const models::Matrix4& m) {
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
  for (bool textured : {false, true})
    if (!build(m_smooth[textured], nullptr, kSmoothFragmentShader, textured, error) ||
        !build(m_flat[textured], kFlatGeometryShader, kFlatFragmentShader, textured, error))
      return false;
  if (!build(m_wire, kEdgeGeometryShader, kEdgeFragmentShader, false, error)) return false;
  m_vao.create();
  m_vertices.create();
  m_indices.create();
  m_edgeVao.create();
  m_edges.create();
  m_textureCoords.create();
  m_ready = true;
  return true;
}

std::vector<int> SceneRenderer::loadTextures(const models::MeshBuilder& b, const std::filesystem::path& folder) {
  m_textures.clear();
  m_textureNotes.clear();
  std::vector<int> textureOf(b.materials().size(), -1);
  for (std::size_t m = 0; m < b.materials().size(); ++m) {
    const std::string& name = b.materials()[m].textureFile;
    if (name.empty()) continue;
    if (b.textureCoords().empty()) {
      m_textureNotes.push_back("texture " + name + " not drawn: the model has no texture coordinates");
      continue;
    }
    const TextureFile file = readTexture(folder, name);
    if (file.picture.isNull()) {
      m_textureNotes.push_back("texture " + name + " cannot be read: " + file.error);
      continue;
    }
    auto texture = std::make_unique<QOpenGLTexture>(file.picture, QOpenGLTexture::DontGenerateMipMaps);
    texture->setMinMagFilters(QOpenGLTexture::Nearest, QOpenGLTexture::Nearest);
    texture->setWrapMode(QOpenGLTexture::Repeat);
    textureOf[m] = static_cast<int>(m_textures.size());
    m_textures.push_back(std::move(texture));
  }
  return textureOf;
}

void SceneRenderer::upload(const models::MeshBuilder& b, const std::filesystem::path& folder) {
  const std::vector<int> textureOf = loadTextures(b, folder);  // per material, -1 for none
  models::DrawBatches batches = models::buildDrawBatches(b, textureOf);
  // Texture coordinates go in a buffer of their own, made only for a model
  // with textures: a model without keeps its vertices small.
  const bool textured = !m_textures.empty();
  const bool animated = b.animation() != nullptr;
  std::vector<models::TextureCoord> uv;
  std::vector<GpuVertex> vertices;
  vertices.reserve(batches.vertices.size());
  m_vertexSources.clear();
  for (const models::DrawVertex& d : batches.vertices) {
    const models::Vector3 p = b.vertices()[d.vertex], n = b.normals()[d.normal];
    GpuVertex g{{p.x, p.y, p.z}, {n.x, n.y, n.z}, {}};
    for (int i = 0; i < 4; ++i) g.diffuse[i] = static_cast<std::uint8_t>(d.colour >> (8 * i));  // red first
    vertices.push_back(g);
    if (textured) uv.push_back(b.textureCoords()[d.vertex]);
    if (animated) m_vertexSources.push_back({d.vertex, d.normal});
  }
  m_cornerIndex = std::move(batches.cornerVertex);
  const std::vector<std::uint32_t>& indices = batches.indices;
  m_groups = std::move(batches.groups);

  m_revision = b.revision();
  m_poseRevision = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(vertices.data());
  if (animated) m_posedVertices.assign(bytes, bytes + vertices.size() * sizeof(GpuVertex));
  else m_posedVertices.clear();
  m_vertexCount = m_indexCount = m_edgeIndexCount = 0;
  m_edgesMade = false;
  // Qt's buffers take sizes as int: a model beyond that is not drawn.
  if (vertices.size() * sizeof(GpuVertex) > INT_MAX || indices.size() * sizeof(std::uint32_t) > INT_MAX) return;
  m_vertices.bind();
  m_vertices.allocate(vertices.data(), static_cast<int>(vertices.size() * sizeof(GpuVertex)));
  m_textureCoords.bind();
  m_textureCoords.allocate(uv.data(), static_cast<int>(uv.size() * sizeof(models::TextureCoord)));
  m_vao.bind();
  bindVertexLayout();
  m_indices.bind();
  m_indices.allocate(indices.data(), static_cast<int>(indices.size() * sizeof(std::uint32_t)));
  m_vao.release();
  m_vertexCount = vertices.size();
  m_indexCount = indices.size();
}

void SceneRenderer::bindVertexLayout() {
  m_vertices.bind();
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), reinterpret_cast<void*>(offsetof(GpuVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex), reinterpret_cast<void*>(offsetof(GpuVertex, diffuse)));
  if (m_textures.empty()) {
    glDisableVertexAttribArray(3);  // read as (0, 0) and never used
  } else {
    m_textureCoords.bind();
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(models::TextureCoord), nullptr);
  }
}

void SceneRenderer::uploadEdges(const models::MeshBuilder& b) {
  // Each polygon edge (c[i], c[i + 1]) with the corner after it, c[i + 2]:
  // a triangle that turns as its polygon does. Made on the first wireframe
  // drawing of a model only.
  m_edgesMade = true;
  std::vector<std::uint32_t> edges;
  edges.reserve(m_cornerIndex.size() * 3);
  for (std::size_t f = 0; f < b.GetFaceCount(); ++f) {
    const std::uint32_t begin = b.faceStart()[f], k = b.faceStart()[f + 1] - begin;
    if (k < 3) continue;  // a point or a line has no side to face the camera
    for (std::uint32_t i = 0; i < k; ++i)
      edges.insert(edges.end(), {m_cornerIndex[begin + i], m_cornerIndex[begin + (i + 1) % k], m_cornerIndex[begin + (i + 2) % k]});
  }
  if (edges.size() * sizeof(std::uint32_t) > INT_MAX) return;
  m_edgeVao.bind();
  bindVertexLayout();
  m_edges.bind();
  m_edges.allocate(edges.data(), static_cast<int>(edges.size() * sizeof(std::uint32_t)));
  m_edgeVao.release();
  m_edgeIndexCount = edges.size();
}

void SceneRenderer::uploadPose(const models::ModelPose& pose) {
  m_poseRevision = pose.revision();
  if (m_vertexCount == 0 || m_vertexSources.size() != m_vertexCount) return;
  auto* vertices = reinterpret_cast<GpuVertex*>(m_posedVertices.data());
  for (std::size_t i = 0; i < m_vertexCount; ++i) {
    const models::Vector3 p = pose.positions()[m_vertexSources[i].vertex], n = pose.normals()[m_vertexSources[i].normal];
    vertices[i].position[0] = p.x, vertices[i].position[1] = p.y, vertices[i].position[2] = p.z;
    vertices[i].normal[0] = n.x, vertices[i].normal[1] = n.y, vertices[i].normal[2] = n.z;
  }
  m_vertices.bind();
  m_vertices.write(0, m_posedVertices.data(), static_cast<int>(m_posedVertices.size()));
}

void SceneRenderer::render(const Scene& scene, double pixelRatio) {
  // The scene's size is in the window's pixels; the framebuffer has
  // pixelRatio device pixels to each of them.
  glViewport(0, 0, static_cast<GLsizei>(std::lround(scene.width() * pixelRatio)),
             static_cast<GLsizei>(std::lround(scene.height() * pixelRatio)));
  glClearColor(0, 0, 0, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const models::MeshBuilder* model = scene.visual();
  if (!m_ready || !scene.hasViewport() || !model) return;
  if (model->revision() != m_revision) upload(*model, scene.modelFolder());
  if (const models::ModelPose* pose = scene.pose(); pose && pose->revision() != m_poseRevision) uploadPose(*pose);
  if (m_indexCount == 0) return;
  const RenderQuality quality = scene.quality();
  const bool wireframe = quality == RenderQuality::Wireframe;
  if (wireframe && !m_edgesMade) uploadEdges(*model);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Front faces run clockwise on the screen; the projection mirrors nothing.
  // Edges choose their front polygons in their shader.
  if (wireframe) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
  }
  const auto use = [&](QOpenGLShaderProgram& program) {
    program.bind();
    setMatrix(program, "model", scene.modelTransform());
    setMatrix(program, "viewProjection", scene.viewProjection());
    const models::Vector3 light = scene.towardsLight();
    program.setUniformValue("towardsLight", light.x, light.y, light.z);
  };
  if (wireframe) {
    use(m_wire);
    m_edgeVao.bind();
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_edgeIndexCount), GL_UNSIGNED_INT, nullptr);
    m_edgeVao.release();
    m_wire.release();
    return;
  }
  m_vao.bind();
  for (const models::DrawGroup& g : m_groups) {
    QOpenGLShaderProgram& program = (quality == RenderQuality::Flat ? m_flat : m_smooth)[g.texture >= 0];
    use(program);
    if (g.texture >= 0) {
      m_textures[g.texture]->bind(0);
      program.setUniformValue("picture", 0);
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(g.count), GL_UNSIGNED_INT, reinterpret_cast<void*>(g.first * sizeof(std::uint32_t)));
    program.release();
  }
  m_vao.release();
}

}  // namespace zen::viewer
