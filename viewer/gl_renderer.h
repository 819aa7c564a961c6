#pragma once
// Draws a Scene with OpenGL (3.3 core, through Qt): the device of the view.
// Geometry goes to the GPU once per model, in one vertex buffer and one index
// buffer, and every frame is a single draw call, whatever the model's size.
// What goes up (merged corners, triangles, texture groups, colours) is
// worked out by models::buildDrawBatches (models/draw_batches.h); this class holds only
// what lives on the GPU.
//
// Qualities: Gouraud lights each vertex's colour with its normal and blends
// across the face; flat lights each face's first corner colour with the
// face's own normal (one colour per face); wireframe draws the edges of the
// front polygons (not the diagonals their triangles add) in the corners'
// colours, unlit. A material's texture (texture_file.h) modulates its
// faces' lit colour in flat and Gouraud. The one light is white and directional, there is no
// ambient light, back faces are not drawn, and the background is black.

#include <QOpenGLBuffer>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QOpenGLVertexArrayObject>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "models/draw_batches.h"
#include "viewer/scene.h"

namespace zen::viewer {

class SceneRenderer : protected QOpenGLFunctions_3_3_Core {
 public:
  SceneRenderer();
  ~SceneRenderer();  // the context it was initialised in must be current

  // Prepares shaders and buffers in the current context; false with the
  // reason when the context cannot draw (OpenGL older than 3.3).
  bool initialize(std::string* error);
  // Draws the scene into the current framebuffer at the scene's device size
  // times `pixelRatio` (device pixels to a window pixel): clears it, and
  // draws the model when there is a viewport.
  void render(const Scene& scene, double pixelRatio = 1.0);

  // Vertices and indices of the last upload (for tests and benchmarks).
  std::size_t uploadedVertices() const { return m_vertexCount; }
  std::size_t uploadedIndices() const { return m_indexCount; }
  // Textures of the model last uploaded that could not be drawn, and why.
  const std::vector<std::string>& textureNotes() const { return m_textureNotes; }
  // The revision of the builder last uploaded (0 for none).
  std::uint64_t uploadedRevision() const { return m_revision; }

 private:
  void upload(const models::MeshBuilder& builder, const std::filesystem::path& folder);
  // The textures of the builder's materials, read from `folder`: the index
  // in m_textures of each material's, -1 for none.
  std::vector<int> loadTextures(const models::MeshBuilder& builder, const std::filesystem::path& folder);
  void uploadEdges(const models::MeshBuilder& builder);
  // An animated model's vertices at the pose's time, written over the
  // uploaded ones (colours, indices and textures stay).
  void uploadPose(const models::ModelPose& pose);
  void bindVertexLayout();

  bool m_ready = false;
  QOpenGLShaderProgram m_smooth[2];  // without and with a texture
  QOpenGLShaderProgram m_flat[2];
  QOpenGLShaderProgram m_wire;
  QOpenGLVertexArrayObject m_vao;
  QOpenGLVertexArrayObject m_edgeVao;
  QOpenGLBuffer m_vertices{QOpenGLBuffer::VertexBuffer};
  QOpenGLBuffer m_indices{QOpenGLBuffer::IndexBuffer};
  QOpenGLBuffer m_edges{QOpenGLBuffer::IndexBuffer};
  QOpenGLBuffer m_textureCoords{QOpenGLBuffer::VertexBuffer};  // one per GPU vertex when textured
  // The GPU vertex of each corner of the model last uploaded, for its edges.
  std::vector<std::uint32_t> m_cornerIndex;
  bool m_edgesMade = false;
  std::vector<models::DrawGroup> m_groups;  // index ranges drawn with one texture
  std::vector<std::unique_ptr<QOpenGLTexture>> m_textures;
  std::vector<std::string> m_textureNotes;
  std::size_t m_edgeIndexCount = 0;
  // Of the builder last uploaded; 0 for none. Revisions differ between
  // builders, so it also tells a new model from the old one.
  std::uint64_t m_revision = 0;
  std::size_t m_vertexCount = 0;
  std::size_t m_indexCount = 0;
  // For an animated model only: the GPU vertices uploaded, the builder's
  // vertex and normal of each, and the pose revision last written (0: the
  // bind pose as uploaded).
  struct GpuVertexSource {
    std::uint32_t vertex, normal;
  };
  std::vector<std::uint8_t> m_posedVertices;  // GpuVertex records
  std::vector<GpuVertexSource> m_vertexSources;
  std::uint64_t m_poseRevision = 0;
};

}  // namespace zen::viewer
