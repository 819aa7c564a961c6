#pragma once
// Draws a Scene with OpenGL (3.3 core, through Qt): the device of the view.
// Geometry goes to the GPU once per model, in one vertex buffer and one index
// buffer, and every frame is a single draw call, whatever the model's size.
//
// Qualities: Gouraud lights each vertex with its normal and blends across
// the face; flat lights each face with its own normal (one colour per face);
// wireframe draws the edges of the front faces, lit like Gouraud. The one
// light is white and directional, there is no ambient light, back faces are
// not drawn, and the background is black.

#include <QOpenGLBuffer>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <cstdint>
#include <string>

#include "viewer/scene.h"

namespace zen::viewer {

class SceneRenderer : protected QOpenGLFunctions_3_3_Core {
 public:
  SceneRenderer();
  ~SceneRenderer();  // the context it was initialised in must be current

  // Prepares shaders and buffers in the current context; false with the
  // reason when the context cannot draw (OpenGL older than 3.3).
  bool initialize(std::string* error);
  // Draws the scene into the current framebuffer at the scene's device size:
  // clears it, and draws the model when there is a viewport.
  void render(const Scene& scene);

  // Vertices and indices of the last upload (for tests and benchmarks).
  std::size_t uploadedVertices() const { return m_vertexCount; }
  std::size_t uploadedIndices() const { return m_indexCount; }

 private:
  void upload(const MeshBuilder& builder);

  bool m_ready = false;
  QOpenGLShaderProgram m_smooth;
  QOpenGLShaderProgram m_flat;
  QOpenGLVertexArrayObject m_vao;
  QOpenGLBuffer m_vertices{QOpenGLBuffer::VertexBuffer};
  QOpenGLBuffer m_indices{QOpenGLBuffer::IndexBuffer};
  // Of the builder last uploaded; 0 for none. Revisions differ between
  // builders, so it also tells a new model from the old one.
  std::uint64_t m_revision = 0;
  std::size_t m_vertexCount = 0;
  std::size_t m_indexCount = 0;
};

}  // namespace zen::viewer
