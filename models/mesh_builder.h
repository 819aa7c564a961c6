#pragma once
// The mesh builder of the scene: a list of vertices, a list of normals and a
// list of faces whose corners each name one vertex and one normal, as the
// retained-mode mesh builder collects them. It also keeps what a `.x` model
// brings beside its geometry (texture coordinates per vertex, materials, the
// material of each face), so that a model saved again keeps them.
//
// Faces are kept in flat arrays (a start offset per face, then the corners)
// so that a model of millions of triangles costs a few arrays, not a
// container per face.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "models/geometry.h"
#include "models/progress_port.h"
#include "models/x_animation.h"

namespace zen::models {

struct TextureCoord {
  float u = 0, v = 0;
  bool operator==(const TextureCoord&) const = default;
};

// The colour of one vertex, as `.x` files carry it (red, green, blue, alpha).
struct VertexColor {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const VertexColor&) const = default;
};

// A material as `.x` files carry it.
struct Material {
  std::string name;  // the object's name in a `.x` file, the material's in other formats; may be empty
  float faceColor[4] = {1, 1, 1, 1};  // red, green, blue, alpha
  float power = 0;
  float specular[3] = {0, 0, 0};
  float emissive[3] = {0, 0, 0};
  std::string textureFile;  // empty when the material has no texture
  bool operator==(const Material&) const = default;
};

// The bounding box of the vertices.
struct Box {
  Vector3 min, max;
  // The largest of 0 and the three extents.
  float largestExtent() const;
};

// `.x` forms for Save, with the retained-mode values.
enum class XFormat { Binary = 0, Compressed = 1, Text = 2 };
// What Save writes beside positions and faces (flags, retained-mode values).
namespace save_what {
inline constexpr unsigned kNormals = 1;
inline constexpr unsigned kTextureCoords = 2;
inline constexpr unsigned kMaterials = 4;
inline constexpr unsigned kTextureNames = 8;
inline constexpr unsigned kAll = 15;
}  // namespace save_what

class MeshBuilder {
 public:
  // A face of the builder, as CreateFace hands it out. It stays usable while
  // the builder lives and is not emptied.
  class Face {
   public:
    // Appends one corner; false (nothing added) when either index is outside
    // its list.
    bool AddVertexAndNormalIndexed(std::uint32_t vertex, std::uint32_t normal);
    std::size_t index() const { return m_index; }

   private:
    friend class MeshBuilder;
    Face(MeshBuilder* builder, std::size_t index) : m_builder(builder), m_index(index) {}
    MeshBuilder* m_builder;
    std::size_t m_index;
  };

  // Each returns the index of the new item.
  std::uint32_t AddVertex(float x, float y, float z);
  std::uint32_t AddNormal(float x, float y, float z);
  Face CreateFace();
  // Removes all geometry, texture coordinates, vertex colours, materials and
  // the animation.
  void Empty();

  std::size_t GetVertexCount() const { return m_vertices.size(); }
  std::size_t GetFaceCount() const { return m_faceStart.size() - 1; }
  std::size_t normalCount() const { return m_normals.size(); }

  // Replaces the normals: each corner gets the average of the normals of the
  // faces around its vertex that differ from its own face's normal by at
  // most `creaseAngle` radians (all faces around the vertex when
  // `useCreaseAngle` is false). Corners of one vertex with equal results share
  // one normal.
  void GenerateNormals(float creaseAngle, bool useCreaseAngle);
  // The box around all vertices; all zero when there are none.
  Box GetBox() const;
  // Scales every vertex about the origin.
  void ScaleMesh(float sx, float sy, float sz);

  // Loads a model file (`.x` in any form, or any format the model importer
  // reads) in place of the builder's content. On failure the builder is left
  // as it was and `error` says why. `progress`, when given, is told to
  // wait() now and then while the file is read.
  bool LoadFromFile(const std::filesystem::path& path, std::string* error = nullptr, ProgressPort* progress = nullptr);
  // Writes the builder as a `.x` file in `format`, with what `what` asks for
  // (save_what flags). The file is written beside the destination and renamed
  // into place: a failed save leaves any old file as it was.
  bool Save(const std::filesystem::path& path, XFormat format, unsigned what, std::string* error = nullptr) const;

  // Read access for drawing and writing.
  const std::vector<Vector3>& vertices() const { return m_vertices; }
  const std::vector<Vector3>& normals() const { return m_normals; }
  // Corners of face f are [faceStart()[f], faceStart()[f + 1]).
  const std::vector<std::uint32_t>& faceStart() const { return m_faceStart; }
  const std::vector<std::uint32_t>& cornerVertices() const { return m_cornerVertex; }
  const std::vector<std::uint32_t>& cornerNormals() const { return m_cornerNormal; }
  std::size_t cornerCount(std::size_t face) const { return m_faceStart[face + 1] - m_faceStart[face]; }
  // Empty, or one per vertex.
  const std::vector<TextureCoord>& textureCoords() const { return m_textureCoords; }
  // Empty, or one per vertex: drawn in place of the material's colour.
  const std::vector<VertexColor>& vertexColors() const { return m_vertexColors; }
  const std::vector<Material>& materials() const { return m_materials; }
  // Empty (every face uses material 0, when there is one), or one per face.
  const std::vector<std::uint32_t>& faceMaterials() const { return m_faceMaterial; }

  // Filling from an importer: texture coordinates (one per vertex, set after
  // the vertices), materials and face materials. Each returns false and
  // changes nothing when the sizes do not fit.
  bool setTextureCoords(std::vector<TextureCoord> coords);
  bool setVertexColors(std::vector<VertexColor> colors);
  void setMaterials(std::vector<Material> materials) {
    m_materials = std::move(materials);
    touch();
  }
  bool setFaceMaterials(std::vector<std::uint32_t> faceMaterials);
  // The model's animation, when its file has one (x_animation.h): it moves
  // the vertices from where they were read (ScaleMesh does not change it).
  const std::shared_ptr<const ModelAnimation>& animation() const { return m_animation; }
  void setAnimation(std::shared_ptr<const ModelAnimation> animation) { m_animation = std::move(animation); }
  // Reserves room for a model of known size.
  void reserve(std::size_t vertices, std::size_t faces, std::size_t corners);

  // Changes with every change, and differs between builders: drawing code
  // re-uploads when it moves.
  std::uint64_t revision() const { return m_revision; }

 private:
  static std::uint64_t nextRevision();
  void touch() { m_revision = nextRevision(); }
  bool addCorner(std::size_t face, std::uint32_t vertex, std::uint32_t normal);

  std::vector<Vector3> m_vertices;
  std::vector<Vector3> m_normals;
  std::vector<std::uint32_t> m_faceStart{0};
  std::vector<std::uint32_t> m_cornerVertex;
  std::vector<std::uint32_t> m_cornerNormal;
  std::vector<TextureCoord> m_textureCoords;
  std::vector<VertexColor> m_vertexColors;
  std::vector<Material> m_materials;
  std::vector<std::uint32_t> m_faceMaterial;
  std::shared_ptr<const ModelAnimation> m_animation;
  std::uint64_t m_revision = nextRevision();
};

// The normal of a face from its corners (Newell's method: exact for
// triangles, robust for other polygons), pointing out of the side from
// which the corners run clockwise; zero for a degenerate face.
Vector3 faceNormal(const MeshBuilder& builder, std::size_t face);

}  // namespace zen::models
