/*
 * Builds a MeshBuilder from the object tree of a `.x` file. readXModel unpacks a compressed file,
 * has readXObjects parse it, then hands the top objects to ModelBuilder. Its constructor indexes
 * named materials, walk() descends Frames carrying the product of their matrices and appends each
 * Mesh's vertices, normals, faces and face materials, and finish() moves the gathered lists into
 * the builder. The indices of each mesh are offset by what earlier meshes added, so all meshes
 * share one builder. The animation is read last, against the final vertex count.
 */
#include "models/x/x_reader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "models/x/x_animation_read.h"
#include "models/x/x_body_numbers.h"
#include "models/x/x_file.h"
#include "models/x/x_objects.h"

namespace zen::models {
namespace {

// Sets the message when a destination is given and returns false, so callers can write return
// fail(...).
bool fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// A face list ("nFaces; nCorners; corners...") kept flat: the corners of
// face f are corners[start[f]] to corners[start[f + 1] - 1].
struct FaceList {
  // Starts with one 0, so start has one more entry than there are faces. For faces of 3 and 4
  // corners, start is {0, 3, 7}.
  std::vector<std::uint32_t> start{0};
  std::vector<std::uint32_t> corners;
  std::size_t size() const { return start.size() - 1; }
  std::uint32_t cornerCount(std::size_t f) const { return start[f + 1] - start[f]; }
};

// The face list with every corner below `limit`; empty when it does not fit.
std::optional<FaceList> faceList(XBodyNumbers& n, std::uint32_t limit) {
  const auto faces = n.count(1);
  if (!faces) return std::nullopt;
  FaceList out;
  out.start.reserve(*faces + 1);
  // The reservation is capped by the numbers actually left, so a stated face count far beyond the
  // body cannot force a huge allocation.
  out.corners.reserve(std::min<std::size_t>(n.left(), std::size_t{*faces} * 3));
  for (std::uint32_t f = 0; f < *faces; ++f) {
    const auto corners = n.count(1);
    // Keeping the running corner total below UINT32_MAX lets every start entry fit a u32.
    if (!corners || out.corners.size() + *corners >= UINT32_MAX) return std::nullopt;
    for (std::uint32_t k = 0; k < *corners; ++k) {
      const auto i = n.whole(limit);
      if (!i) return std::nullopt;
      out.corners.push_back(*i);
    }
    out.start.push_back(static_cast<std::uint32_t>(out.corners.size()));
  }
  return out;
}

const XObject* childOf(const XObject& o, std::string_view type) {
  for (const XObject& c : o.children)
    if (c.is(type)) return &c;
  return nullptr;
}

std::optional<Material> material(const XObject& o) {
  XBodyNumbers n(o.numbers);
  // With fewer than 11 numbers the material is left out; the reads below dereference their results
  // only after this check.
  if (n.left() < 11) return std::nullopt;
  Material m;
  m.name = o.name;
  for (float& c : m.faceColor) c = static_cast<float>(*n.real());
  m.power = static_cast<float>(*n.real());
  for (float& c : m.specular) c = static_cast<float>(*n.real());
  for (float& c : m.emissive) c = static_cast<float>(*n.real());
  if (const XObject* t = childOf(o, "TextureFilename"); t && !t->strings.empty()) m.textureFile = t->strings.front();
  return m;
}

// The determinant of the upper-left 3x3 part; a negative value means the matrix mirrors space.
float determinant3(const Matrix4& m) {
  return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
         m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
         m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
}

// Gathers the meshes of the file into one builder.
class ModelBuilder {
 public:
  explicit ModelBuilder(const std::vector<XObject>& top) {
    // Materials declared by name anywhere can be referred to from any list.
    std::vector<const XObject*> stack;
    // Walks the tree with an explicit stack. Since it pops in reverse order and emplace keeps the
    // first entry, when two materials share a name the one kept is the first met in this walk,
    // which need not be the first in the file.
    for (const XObject& o : top) stack.push_back(&o);
    while (!stack.empty()) {
      const XObject* o = stack.back();
      stack.pop_back();
      if (o->is("Material") && !o->name.empty()) m_named.emplace(o->name, o);
      for (const XObject& c : o->children) stack.push_back(&c);
    }
  }

  // Objects other than Frame and Mesh are passed over together with everything under them. A Mesh
  // inside Frames gets the product of all the enclosing frame matrices.
  bool walk(const XObject& o, const Matrix4& parent, std::string* error) {
    if (o.is("Mesh")) return mesh(o, parent, error);
    if (!o.is("Frame")) return true;
    Matrix4 local;
    // A missing matrix, or one with fewer than 16 numbers, leaves the default Matrix4.
    if (const XObject* t = childOf(o, "FrameTransformMatrix"); t && t->numbers.size() >= 16)
      for (int i = 0; i < 16; ++i) local.m[i] = static_cast<float>(t->numbers[i]);
    // The frame's own matrix comes first in the product and the parent's second, the same order
    // frameMatrices uses for animated frames.
    const Matrix4 global = local * parent;
    for (const XObject& c : o.children)
      if (!walk(c, global, error)) return false;
    return true;
  }

  bool finish(MeshBuilder& out, std::string* error) {
    // A file whose meshes add no face is an error.
    if (m_b.GetFaceCount() == 0) return fail(error, "the file holds no faces");
    // Meshes without coordinates or colours left gaps at the end; resizing to the vertex count
    // fills them with default values, so the lists line up with the vertices.
    if (m_anyTextureCoords) m_uv.resize(m_b.GetVertexCount());
    if (m_anyColors) m_colors.resize(m_b.GetVertexCount());
    m_b.setTextureCoords(m_anyTextureCoords ? std::move(m_uv) : std::vector<TextureCoord>{});
    m_b.setVertexColors(m_anyColors ? std::move(m_colors) : std::vector<VertexColor>{});
    // The builder always gets at least one material.
    if (m_materials.empty()) m_materials.emplace_back();
    m_b.setMaterials(std::move(m_materials));
    m_b.setFaceMaterials(std::move(m_faceMaterials));
    out = std::move(m_b);
    return true;
  }

 private:
  // Reads the vertex count, the positions and the face list before adding anything, so a mesh
  // refused at any of these steps adds nothing to the builder.
  bool mesh(const XObject& o, const Matrix4& global, std::string* error) {
    XBodyNumbers n(o.numbers);
    const auto vertices = n.count(3);
    if (!vertices) return fail(error, "a mesh's vertex list does not fit its count");
    const std::uint64_t base = m_b.GetVertexCount();
    // base + count must stay below UINT32_MAX so every offset index built below fits a u32.
    if (base + *vertices >= UINT32_MAX) return fail(error, "the model has too many vertices");
    std::vector<Vector3> positions(*vertices);
    for (Vector3& p : positions) {
      const float x = static_cast<float>(*n.real()), y = static_cast<float>(*n.real()), z = static_cast<float>(*n.real());
      p = global.transformPoint({x, y, z});
    }
    const auto faces = faceList(n, *vertices);
    if (!faces) return fail(error, "a mesh's face list does not fit its vertices");
    // A mirroring matrix flips the winding of faces, so their corners are taken in reverse below.
    const bool mirrored = determinant3(global) < 0;

    // The file's normals when they fit the faces corner for corner; else
    // one empty normal per vertex (normals are made again on loading).
    const std::uint64_t normalBase = m_b.normalCount();
    std::optional<FaceList> faceNormals;
    if (const XObject* normals = childOf(o, "MeshNormals")) {
      XBodyNumbers nn(normals->numbers);
      const auto count = nn.count(3);
      std::vector<Vector3> list;
      // Normals are transformed as directions, then normalized. A block whose count cannot be
      // read, or would pass the u32 range, is ignored as a whole.
      if (count && normalBase + *count < UINT32_MAX) {
        list.resize(*count);
        for (Vector3& v : list) {
          const float x = static_cast<float>(*nn.real()), y = static_cast<float>(*nn.real()), z = static_cast<float>(*nn.real());
          v = normalized(global.transformDirection({x, y, z}));
        }
        faceNormals = faceList(nn, *count);
      }
      // The file's normals are used only if their face list has as many faces as the mesh and each
      // face has the same corner count (equal start arrays). Any mismatch falls back to empty
      // normals.
      if (faceNormals && faceNormals->size() == faces->size()) {
        if (faceNormals->start != faces->start) faceNormals.reset();
      } else {
        faceNormals.reset();
      }
      // Normals are added only when they are used, so a refused block adds none.
      if (faceNormals)
        for (const Vector3& v : list) m_b.AddNormal(v.x, v.y, v.z);
    }
    for (const Vector3& p : positions) {
      m_b.AddVertex(p.x, p.y, p.z);
      if (!faceNormals) m_b.AddNormal(0, 0, 0);
    }
    // A corner's normal index is an offset into the file's normals when those are used, and
    // otherwise the corner's vertex index.
    const std::uint64_t cornerNormalBase = faceNormals ? normalBase : base;

    const std::vector<std::uint32_t> materialOf = materials(o, faces->size());
    for (std::size_t f = 0; f < faces->size(); ++f) {
      const std::uint32_t first = faces->start[f], k = faces->cornerCount(f);
      MeshBuilder::Face face = m_b.CreateFace();
      for (std::uint32_t i = 0; i < k; ++i) {
        // A mirrored face takes its corners last to first: a 3-corner face starting at 6 uses 8,
        // 7, 6. Position and normal stay paired at the same corner.
        const std::uint32_t at = first + (mirrored ? k - 1 - i : i);
        const std::uint32_t normal = faceNormals ? faceNormals->corners[at] : faces->corners[at];
        face.AddVertexAndNormalIndexed(static_cast<std::uint32_t>(base + faces->corners[at]),
                                       static_cast<std::uint32_t>(cornerNormalBase + normal));
      }
      m_faceMaterials.push_back(materialOf[f]);
    }

    if (const XObject* uv = childOf(o, "MeshTextureCoords")) {
      XBodyNumbers nu(uv->numbers);
      // Coordinates are kept only when there is exactly one pair per vertex of this mesh.
      if (const auto count = nu.count(2); count && *count == *vertices) {
        // Earlier meshes without coordinates are padded with default pairs up to this mesh's first
        // vertex.
        m_uv.resize(base);
        for (std::uint32_t i = 0; i < *count; ++i) m_uv.push_back({static_cast<float>(*nu.real()), static_cast<float>(*nu.real())});
        m_anyTextureCoords = true;
      }
    }
    if (const XObject* colors = childOf(o, "MeshVertexColors")) {
      XBodyNumbers nc(colors->numbers);
      // Colours come as an index plus four channels. An entry whose index falls outside this mesh
      // is skipped, and vertices with no entry keep the default colour.
      m_colors.resize(base + *vertices);
      const auto count = nc.count(5);
      for (std::uint32_t i = 0; count && i < *count; ++i) {
        const auto index = nc.whole(*vertices);
        VertexColor c;
        c.r = static_cast<float>(*nc.real()), c.g = static_cast<float>(*nc.real());
        c.b = static_cast<float>(*nc.real()), c.a = static_cast<float>(*nc.real());
        if (index) m_colors[base + *index] = c;
      }
      // Set even when the count cannot be read; the colour list is then kept, with defaults for
      // this mesh.
      m_anyColors = true;
    }
    return true;
  }

  // The builder's material of each face of the mesh `o`; faces beyond the
  // list take its last entry (as the format has it), and a mesh without a
  // list, or an entry naming no material found, takes white.
  std::vector<std::uint32_t> materials(const XObject& o, std::size_t faces) {
    const XObject* list = childOf(o, "MeshMaterialList");
    std::vector<std::uint32_t> own;  // the builder's index of each of the list's materials
    std::vector<std::uint32_t> faceIndex;
    if (list) {
      // Inline materials come first, then referenced ones in reference order. The face indices
      // read below index into `own` in that combined order.
      for (const XObject& c : list->children)
        if (c.is("Material"))
          if (const auto m = material(c)) own.push_back(add(*m));
      for (const std::string& name : list->references)
        if (auto it = m_named.find(name); it != m_named.end())
          if (const auto m = material(*it->second)) own.push_back(add(*m));
      XBodyNumbers n(list->numbers);
      n.whole();  // nMaterials: the objects found are what counts
      const auto count = n.count(1);
      for (std::uint32_t i = 0; count && i < *count; ++i) {
        const auto m = n.whole();
        // An index that cannot be read, or that matches no material found, gives that face white.
        faceIndex.push_back(m && *m < own.size() ? own[*m] : white());
      }
    }
    // With two indices and five faces, faces 2 to 4 take the second index.
    std::vector<std::uint32_t> out(faces);
    for (std::size_t f = 0; f < faces; ++f)
      out[f] = f < faceIndex.size() ? faceIndex[f] : !faceIndex.empty() ? faceIndex.back() : white();
    return out;
  }

  std::uint32_t add(const Material& m) {
    m_materials.push_back(m);
    return static_cast<std::uint32_t>(m_materials.size() - 1);
  }
  std::uint32_t white() {
    // Added at most once per read and shared by every mesh that needs it.
    if (!m_white) m_white = add(Material{});
    return *m_white;
  }

  // Named materials from anywhere in the tree; the pointers are valid only while the tree given to
  // the constructor lives.
  std::map<std::string, const XObject*> m_named;
  MeshBuilder m_b;
  std::vector<TextureCoord> m_uv;
  std::vector<VertexColor> m_colors;
  bool m_anyTextureCoords = false, m_anyColors = false;
  std::vector<Material> m_materials;
  std::optional<std::uint32_t> m_white;
  std::vector<std::uint32_t> m_faceMaterials;
};

}  // namespace

bool readXModel(std::span<const std::uint8_t> file, MeshBuilder& builder, std::string* error,
                std::optional<std::uint64_t> budgetBytes) {
  XForm form;
  if (!readXForm(file, &form)) return fail(error, "not a .x file");
  // Declared outside the if so that `file`, which points into it after unpacking, stays valid to
  // the end of the function.
  std::vector<std::uint8_t> unpacked;
  if (form == XForm::TextCompressed || form == XForm::BinaryCompressed) {
    UnpackResult r = unpackXFile(file);
    if (!r.error.empty()) return fail(error, r.error);
    unpacked = std::move(r.file);
    file = unpacked;
  }
  const XObjects objects = readXObjects(file, budgetBytes);
  if (!objects.error.empty()) return fail(error, objects.error);
  ModelBuilder model(objects.top);
  // Top objects are walked with the default Matrix4 as parent.
  for (const XObject& o : objects.top)
    if (!model.walk(o, Matrix4{}, error)) return false;
  // The result is built in a local builder and moved into `builder` only at the end, so any
  // failure leaves `builder` as it was.
  MeshBuilder read;
  if (!model.finish(read, error)) return false;
  // The animation is attached only when readXAnimation returns one, and it is given the final
  // vertex count.
  if (auto animation = readXAnimation(objects.top, read.GetVertexCount()))
    read.setAnimation(std::make_shared<const ModelAnimation>(std::move(*animation)));
  builder = std::move(read);
  return true;
}

}  // namespace zen::models
