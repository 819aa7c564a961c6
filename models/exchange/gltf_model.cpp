/*
 * Converts a game mesh to a binary glTF model and reads any glTF 2.0 file back into a GltfMesh.
 * Writing builds one tinygltf model with a single buffer, one mesh, one node and one scene, then
 * hands it to tinygltf's writer. Reading lets tinygltf parse the file with file callbacks that
 * open only plain names in the model's folder and an image loader that decodes nothing. It then
 * walks the chosen scene's nodes with Gatherer, which reads every accessor through AccessorReader
 * and places vertices by the accumulated node matrices. Texture records and the rest value are
 * taken from extras after the walk, and Gatherer::finish must run before the result's normals and
 * vertex numbers are filled.
 */
#include "mesh/mesh_format.h"
#include "models/exchange/gltf_model.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "models/model_budget.h"

namespace zen::models {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Name of the per-vertex attribute that carries each vertex's number; glTF keeps names with a
// leading underscore for application attributes, so other programs carry it along without using
// it.
constexpr char kVertexId[] = "_VERTEX_ID";
// Key in the mesh's extras under which writeGlb stores restValue and readGltf looks for it; the
// first mesh met in the node walk that has it is the one read.
constexpr char kRestKey[] = "zenthar";
// Material extras keys: the array of a record's four texts, and the index into the model's
// textures of the record's picture.
constexpr char kTextureTexts[] = "textureTexts";
constexpr char kPictureTexture[] = "texture";
// ---- Writing ----

// Appends `bytes` to the buffer as a view of its own, 4-byte aligned; its index.
int addView(tinygltf::Model& model, const void* bytes, std::size_t size, int target) {
  // Every view goes into the single buffer, so model.buffers must already hold one entry.
  Bytes& data = model.buffers[0].data;
  // Pads with zeros to the next multiple of 4 before appending, so a float or uint16 view starts
  // aligned; a 6-byte buffer grows to 8 and the view starts at 8.
  data.resize((data.size() + 3) / 4 * 4, 0);
  tinygltf::BufferView view;
  view.buffer = 0;
  view.byteOffset = data.size();
  view.byteLength = size;
  view.target = target;
  data.insert(data.end(), static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + size);
  model.bufferViews.push_back(view);
  // Views are only ever appended, so the last index is this view's.
  return static_cast<int>(model.bufferViews.size() - 1);
}

// The accessor reads its view from the start with packed elements; the caller must pick a
// component and element type that match the bytes given to addView.
int addAccessor(tinygltf::Model& model, int view, int componentType, int type, std::size_t count) {
  tinygltf::Accessor accessor;
  accessor.bufferView = view;
  accessor.componentType = componentType;
  accessor.type = type;
  accessor.count = count;
  model.accessors.push_back(accessor);
  return static_cast<int>(model.accessors.size() - 1);
}

// A URI reference for a file name: everything but unreserved characters percent-encoded.
std::string uriOf(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The name is taken as Latin-1 and encoded as UTF-8 first, so each non-ASCII character becomes
  // two escaped bytes: a space gives %20, and Latin-1 0xE9 becomes C3 A9, written %C3%A9.
  for (unsigned char c : utf8OfLatin1(name)) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
      out += static_cast<char>(c);
    else
      out += '%', out += kHex[c >> 4], out += kHex[c & 15];
  }
  return out;
}

// ---- Reading ----

std::size_t componentSize(int componentType) {
  // Bytes per component; 0 for any component type the reader does not handle, which read() then
  // refuses.
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
  }
}

// Values per element for the element types a mesh uses; matrix types give 0 and are refused.
std::size_t componentCount(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR: return 1;
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4: return 4;
    default: return 0;
  }
}

// The elements of one accessor as doubles, every byte checked against its buffer.
class AccessorReader {
 public:
  explicit AccessorReader(const tinygltf::Model& model) : m_model(model) {}

  // `components` values per element; false and why for an accessor that lies.
  bool read(int index, int wantType, std::vector<double>& values, std::string& error) const {
    // Every refusal names the accessor, and the false it returns is what read() passes up.
    const auto refuse = [&](const std::string& why) {
      error = "accessor " + std::to_string(index) + ": " + why;
      return false;
    };
    if (index < 0 || static_cast<std::size_t>(index) >= m_model.accessors.size()) return refuse("there is no such accessor");
    const tinygltf::Accessor& a = m_model.accessors[static_cast<std::size_t>(index)];
    // Sparse accessors keep changed elements apart from the view; they are refused rather than
    // applied.
    if (a.sparse.isSparse) return refuse("sparse accessors are not read");
    if (a.type != wantType) return refuse("not of the type its use needs");
    const std::size_t size = componentSize(a.componentType), components = componentCount(a.type);
    if (size == 0 || components == 0) return refuse("an unknown component type");
    // A cap on the element count, checked before the count is used to check bytes or reserve
    // memory.
    if (a.count > mesh::kMaxVertices * 3 * 64) return refuse("claims " + std::to_string(a.count) + " elements, more than a mesh can hold");
    values.clear();
    // An empty accessor is accepted even without a buffer view, with values left empty.
    if (a.count == 0) return true;
    if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= m_model.bufferViews.size()) return refuse("no buffer view");
    const tinygltf::BufferView& view = m_model.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= m_model.buffers.size()) return refuse("no buffer");
    const Bytes& data = m_model.buffers[static_cast<std::size_t>(view.buffer)].data;
    const std::uint64_t element = std::uint64_t{size} * components;
    // A stride of 0 means the elements are packed one after another.
    const std::uint64_t stride = view.byteStride ? view.byteStride : element;
    // glTF allows strides only up to 252; a stride shorter than one element would make elements
    // overlap.
    if (stride < element || stride > 252) return refuse("a byte stride of " + std::to_string(view.byteStride));
    // The offset is compared first so that data.size() - byteOffset cannot wrap below zero.
    if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
      return refuse("its buffer view lies outside the buffer");
    // Only the last element needs checking: it starts at stride * (count - 1) and is element bytes
    // long. Three float VEC3 elements with a stride of 16 need 16 * 2 + 12 = 44 bytes past the
    // accessor's offset.
    if (a.byteOffset > view.byteLength || stride * (a.count - 1) + element > view.byteLength - a.byteOffset)
      return refuse("its elements lie outside the buffer view");
    const std::uint8_t* base = data.data() + view.byteOffset + a.byteOffset;
    values.reserve(a.count * components);
    for (std::size_t i = 0; i < a.count; ++i)
      for (std::size_t c = 0; c < components; ++c) values.push_back(component(base + i * stride + c * size, a.componentType));
    return true;
  }

 private:
  // Reads one component with memcpy, so p may have any alignment.
  static double component(const std::uint8_t* p, int type) {
    switch (type) {
      case TINYGLTF_COMPONENT_TYPE_BYTE: return static_cast<std::int8_t>(*p);
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return *p;
      case TINYGLTF_COMPONENT_TYPE_SHORT: { std::int16_t v; std::memcpy(&v, p, 2); return v; }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: { std::uint16_t v; std::memcpy(&v, p, 2); return v; }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: { std::uint32_t v; std::memcpy(&v, p, 4); return v; }
      // Only FLOAT reaches the default: read() refused every component type componentSize does not
      // know.
      default: { float v; std::memcpy(&v, p, 4); return v; }
    }
  }
  const tinygltf::Model& m_model;
};

using Matrix = std::array<double, 16>;  // column-major, as glTF
constexpr Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Returns a * b, so b's transform applies first when the result multiplies a column vector.
Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix m{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) m[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
  return m;
}

// A node's own transform: its matrix when it gives all 16 numbers, otherwise translation *
// rotation * scale, each part identity when absent or of the wrong length.
Matrix localMatrix(const tinygltf::Node& node) {
  if (node.matrix.size() == 16) {
    Matrix m;
    std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
    return m;
  }
  Matrix m = kIdentity;
  if (node.scale.size() == 3) {
    Matrix s = kIdentity;
    s[0] = node.scale[0], s[5] = node.scale[1], s[10] = node.scale[2];
    m = s;
  }
  if (node.rotation.size() == 4) {
    const double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2], w = node.rotation[3];
    // The rotation matrix of the quaternion (x, y, z, w), written column by column.
    const Matrix r{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                   2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                   2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                   0, 0, 0, 1};
    // Rotation after scale: m becomes R * S.
    m = multiply(r, m);
  }
  if (node.translation.size() == 3) {
    Matrix t = kIdentity;
    t[12] = node.translation[0], t[13] = node.translation[1], t[14] = node.translation[2];
    // Translation last, giving T * R * S.
    m = multiply(t, m);
  }
  return m;
}

// Walks the node tree, appending every triangle primitive of each mesh it reaches to one GltfMesh;
// normals and vertex numbers are held back until finish() decides whether the output gets them.
class Gatherer {
 public:
  Gatherer(const tinygltf::Model& model, GltfMesh& out, std::uint64_t fileBytes)
      : m_model(model), m_accessors(model), m_out(out), m_fileBytes(fileBytes) {}

  // Visits node `index` and then its children depth first; the placement is parent * local, so a
  // child's vertices take every ancestor's transform. A mesh named by two nodes is added twice,
  // once at each placement.
  bool node(int index, const Matrix& parent, int depth, std::string& error) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_model.nodes.size()) return error = "a scene names node " + std::to_string(index) + ", which is not there", false;
    // The depth limit stops recursion through a cycle in the children lists; the visit count,
    // shared by the whole walk, bounds trees that are very wide or reach shared nodes many times.
    if (depth > 64 || ++m_visits > 100000) return error = "the node hierarchy is too deep or loops", false;
    const tinygltf::Node& n = m_model.nodes[static_cast<std::size_t>(index)];
    const Matrix place = multiply(parent, localMatrix(n));
    if (n.mesh >= 0) {
      if (static_cast<std::size_t>(n.mesh) >= m_model.meshes.size()) return error = "node " + std::to_string(index) + " names a mesh that is not there", false;
      if (!mesh(m_model.meshes[static_cast<std::size_t>(n.mesh)], place, error)) return false;
    }
    for (int child : n.children)
      if (!node(child, place, depth + 1, error)) return false;
    return true;
  }

  // The first mesh met in the walk whose extras carry kRestKey, or null; it points into the model,
  // so it is valid only while the model lives.
  const tinygltf::Mesh* restMesh() const { return m_restMesh; }

 private:
  bool mesh(const tinygltf::Mesh& m, const Matrix& place, std::string& error) {
    if (!m_restMesh && m.extras.Has(kRestKey)) m_restMesh = &m;
    for (const tinygltf::Primitive& p : m.primitives) {
      if (p.mode != TINYGLTF_MODE_TRIANGLES) continue;  // points, lines and strips are no game triangles
      const auto position = p.attributes.find("POSITION");
      if (position == p.attributes.end()) continue;
      std::vector<double> positions, normals, ids, indices;
      if (!m_accessors.read(position->second, TINYGLTF_TYPE_VEC3, positions, error)) return false;
      // This primitive's vertices go after those of earlier primitives, so base shifts its indices
      // into the shared list.
      const std::size_t count = positions.size() / 3;
      const std::size_t base = m_out.positions.size();
      // The vertex cap is checked before the normals and indices are read.
      if (base + count > mesh::kMaxVertices)
        return error = "the model has at least " + std::to_string(base + count) + " vertices; a game mesh can index at most " + std::to_string(mesh::kMaxVertices), false;
      if (const auto it = p.attributes.find("NORMAL"); it != p.attributes.end()) {
        if (!m_accessors.read(it->second, TINYGLTF_TYPE_VEC3, normals, error)) return false;
        if (normals.size() != positions.size()) return error = "the normals are not one per vertex", false;
      }
      if (const auto it = p.attributes.find(kVertexId); it != p.attributes.end()) {
        if (!m_accessors.read(it->second, TINYGLTF_TYPE_SCALAR, ids, error)) return false;
        if (ids.size() != count) return error = "the vertex numbers are not one per vertex", false;
      }
      if (p.indices >= 0) {
        if (!m_accessors.read(p.indices, TINYGLTF_TYPE_SCALAR, indices, error)) return false;
      } else {
        // Without an index accessor the vertices are taken in order as triangles: 0, 1, 2, then 3,
        // 4, 5, and so on.
        for (std::size_t i = 0; i < count; ++i) indices.push_back(double(i));
      }
      if (indices.size() % 3 != 0) return error = "a triangle list whose length is not a multiple of 3", false;
      // overBudget gives a non-empty reason when the totals so far, with this primitive's added,
      // exceed what the file's size allows.
      if (std::string over = models::overBudget(m_out.triangles.size() + indices.size() / 3, base + count, m_fileBytes); !over.empty())
        return error = over, false;

      // Identity placements skip the multiplication, so their positions are stored exactly as
      // read.
      const bool moved = place != kIdentity;
      for (std::size_t v = 0; v < count; ++v) {
        double x = positions[3 * v], y = positions[3 * v + 1], z = positions[3 * v + 2];
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
          return error = "accessor " + std::to_string(position->second) + ": vertex " + std::to_string(v) +
                         " has no finite position",
                 false;
        if (moved) {
          // The point transform uses the first three rows of the column-major matrix, translation
          // included from column 3.
          const double px = place[0] * x + place[4] * y + place[8] * z + place[12];
          const double py = place[1] * x + place[5] * y + place[9] * z + place[13];
          const double pz = place[2] * x + place[6] * y + place[10] * z + place[14];
          x = px, y = py, z = pz;
        }
        constexpr double kLargest = std::numeric_limits<float>::max();
        // The cast to float below would turn a value beyond float range into infinity, so such a
        // placement is refused here.
        if (!(std::abs(x) <= kLargest && std::abs(y) <= kLargest && std::abs(z) <= kLargest))  // NaN too
          return error = "a node's matrix places a vertex beyond the numbers a mesh holds", false;
        // Positions are narrowed to float and passed through editorFrame before storing.
        m_out.positions.push_back(editorFrame(float(x), float(y), float(z)));
        if (!normals.empty()) {
          double nx = normals[3 * v], ny = normals[3 * v + 1], nz = normals[3 * v + 2];
          if (moved) {  // the linear part is enough for directions that are renormalised
            const double tx = place[0] * nx + place[4] * ny + place[8] * nz;
            const double ty = place[1] * nx + place[5] * ny + place[9] * nz;
            const double tz = place[2] * nx + place[6] * ny + place[10] * nz;
            const double length = std::sqrt(tx * tx + ty * ty + tz * tz);
            // A direction the matrix sends to zero length keeps its untransformed value.
            if (length > 0) nx = tx / length, ny = ty / length, nz = tz / length;
          }
          m_normals.push_back(editorFrame(float(nx), float(ny), float(nz)));
        } else {
          // A zero placeholder keeps m_normals one per output vertex; finish() then discards the
          // whole list.
          m_normals.push_back({0, 0, 0});
          m_missingNormals = true;
        }
        // -1 marks a vertex with no number; it is stored even when the primitive has no
        // _VERTEX_ID, so every vertex has an entry.
        double id = -1;
        if (!ids.empty()) {
          id = ids[v];
          // Only whole numbers from 0 up to below the vertex cap are vertex numbers; the negated
          // test also refuses NaN.
          if (!(id >= 0 && id < mesh::kMaxVertices && std::floor(id) == id)) return error = "a _VERTEX_ID value " + std::to_string(id) + " is not a vertex number", false;
          m_anyId = true;
        }
        m_ids.push_back(static_cast<std::int64_t>(id));
      }
      for (std::size_t t = 0; t < indices.size(); t += 3) {
        std::array<std::uint32_t, 3> triangle;
        for (int c = 0; c < 3; ++c) {
          const double index = indices[t + static_cast<std::size_t>(c)];
          // Indices are local to this primitive: each must be a whole number below its vertex
          // count, and is then shifted by base.
          if (!(index >= 0 && index < double(count) && std::floor(index) == index))
            return error = "a triangle uses vertex " + (std::isfinite(index) ? std::to_string(std::int64_t(index)) : std::string("?")) +
                           " of " + std::to_string(count),
                   false;
          triangle[static_cast<std::size_t>(c)] = static_cast<std::uint32_t>(base + static_cast<std::size_t>(index));
        }
        // The editors' winding back to the game's.
        m_out.triangles.push_back({triangle[0], triangle[2], triangle[1]});
      }
    }
    return true;
  }

 public:
  // Must run once after the walk: vertex numbers reach the output only if some vertex had one, and
  // normals only if every vertex had one; otherwise those output lists stay empty.
  void finish() {
    if (m_anyId) m_out.vertexIds = std::move(m_ids);
    if (!m_missingNormals) m_out.normals = std::move(m_normals);
  }

 private:
  const tinygltf::Model& m_model;
  AccessorReader m_accessors;
  GltfMesh& m_out;
  std::uint64_t m_fileBytes;
  // Node visits across the whole walk, counted against the bound in node().
  std::size_t m_visits = 0;
  const tinygltf::Mesh* m_restMesh = nullptr;
  // One entry per output vertex, parallel to m_out.positions.
  std::vector<std::array<float, 3>> m_normals;
  std::vector<std::int64_t> m_ids;
  bool m_anyId = false, m_missingNormals = false;
};

// Buffer files: only plain names beside the glTF file, and none larger than the reader takes.
struct BufferFolder {
  // Directory of the glTF file, against which buffer names are resolved; the callbacks get it as
  // their user pointer.
  std::filesystem::path folder;
};

// tinygltf's file-exists callback: whether a regular file of that name lies in the folder, with
// errors counting as absent.
bool bufferFileExists(const std::string& name, void* user) {
  std::error_code ec;
  return std::filesystem::is_regular_file(static_cast<BufferFolder*>(user)->folder / name, ec);
}
// Returns the name unchanged, so readBufferFile sees exactly the name the file gave and can check
// it.
std::string bufferFilePath(const std::string& name, void*) { return name; }
bool readBufferFile(std::vector<unsigned char>* out, std::string* err, const std::string& name, void* user) {
  // Refuses any name with a path separator or one that names a folder, so only files directly in
  // the folder are opened.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." || name == "..") {
    if (err) *err += "a buffer file \"" + name + "\" that is not a plain name beside the model\n";
    return false;
  }
  const std::filesystem::path path = static_cast<BufferFolder*>(user)->folder / name;
  std::error_code ec;
  // Files over 256 MiB (256 << 20 bytes) are refused before anything is allocated.
  if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > (std::uintmax_t{256} << 20)) {
    if (err) *err += "the buffer file \"" + name + "\" is missing or too large\n";
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out->resize(static_cast<std::size_t>(std::filesystem::file_size(path, ec)));
  // Succeeds only when fread returns every byte the size promised.
  const bool whole = std::fread(out->data(), 1, out->size(), f) == out->size();
  std::fclose(f);
  return whole;
}
// The write callback always fails; reading never writes files.
bool writeNothing(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }
// Pictures are not the mesh's: never decoded.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
  // Returning true lets loading go on with the image left undecoded.
  return true;
}

}  // namespace

// Each byte is one Latin-1 character: below 0x80 it is copied, otherwise it becomes two bytes, so
// 0xE9 gives 0xC3 0xA9.
std::string utf8OfLatin1(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Decodes one- and two-byte sequences: 0xC3 0xA9 gives 0xE9, while 0xC4 0x80 (U+0100) lies beyond
// Latin-1 and gives '?'.
std::string latin1OfUtf8(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c), ++i;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
      const unsigned code = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      out += code < 0x100 ? static_cast<char>(code) : '?';
      i += 2;
    } else {
      // Any other lead byte, or a two-byte lead at the end of the text, gives one '?' and its
      // continuation bytes are skipped, so a three-byte character gives a single '?'.
      out += '?';
      ++i;
      while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

// Builds the tinygltf model and returns it as GLB bytes; throws std::runtime_error when tinygltf's
// writer fails.
std::vector<std::uint8_t> writeGlb(const mesh::Mesh& m, const MeshRest& rest, const std::vector<std::string>& textureImages,
                                   const std::string& name) {
  tinygltf::Model model;
  model.asset.version = "2.0";
  model.asset.generator = "zenconv";
  // The one buffer every addView call appends to.
  model.buffers.emplace_back();
  const std::size_t n = m.vertices.size();

  std::vector<float> positions, normals, ids;
  std::array<double, 3> low{}, high{};
  for (std::size_t k = 0; k < n; ++k) {
    const mesh::Vertex& v = m.vertices[k];
    // Positions are converted by shownPosition; low and high collect their bounds on each axis,
    // starting from the first vertex.
    const auto p = shownPosition(bitsOf(v.x, v.y, v.z));
    for (int c = 0; c < 3; ++c) {
      low[c] = k == 0 ? p[c] : std::min<double>(low[c], p[c]);
      high[c] = k == 0 ? p[c] : std::max<double>(high[c], p[c]);
    }
    positions.insert(positions.end(), p.begin(), p.end());
    // Vertex k's number is k, stored as a float.
    ids.push_back(static_cast<float>(k));
  }
  tinygltf::Primitive primitive;
  primitive.mode = TINYGLTF_MODE_TRIANGLES;
  const int positionAccessor = addAccessor(model, addView(model, positions.data(), positions.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                                           TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, n);
  // glTF requires min and max on a POSITION accessor; for a mesh with no vertices both stay at
  // zero.
  model.accessors[positionAccessor].minValues.assign(low.begin(), low.end());
  model.accessors[positionAccessor].maxValues.assign(high.begin(), high.end());
  primitive.attributes["POSITION"] = positionAccessor;
  // Normals are written only when there is exactly one per vertex; otherwise the attribute is left
  // out.
  if (m.normals.size() == n) {
    for (const mesh::Normal& normal : m.normals) {
      const auto shown = shownNormal(bitsOf(normal.x, normal.y, normal.z));
      normals.insert(normals.end(), shown.begin(), shown.end());
    }
    primitive.attributes["NORMAL"] = addAccessor(model, addView(model, normals.data(), normals.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                                                 TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, n);
  }
  primitive.attributes[kVertexId] = addAccessor(model, addView(model, ids.data(), ids.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                                                TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR, n);
  // Triangles in the editors' winding.
  std::vector<std::uint16_t> indices;
  for (const mesh::Polygon& p : m.polygons)
    for (int c : {0, 2, 1}) indices.push_back(static_cast<std::uint16_t>(p.index[static_cast<std::size_t>(c)]));
  primitive.indices = addAccessor(model, addView(model, indices.data(), indices.size() * 2, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                                  TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR, indices.size());

  for (std::size_t i = 0; i < m.textures.size(); ++i) {
    const mesh::TextureInfo& t = m.textures[i];
    tinygltf::Material material;
    // A record whose first text is empty is named by its number, for example "texture record 2".
    material.name = t.a.empty() ? "texture record " + std::to_string(i) : utf8OfLatin1(t.a);
    tinygltf::Value::Array texts;
    // All four texts, converted to UTF-8 for JSON, in the fixed order readGltf expects.
    for (const std::string* s : {&t.a, &t.b, &t.c, &t.d}) texts.push_back(tinygltf::Value(utf8OfLatin1(*s)));
    tinygltf::Value::Object extras{{kTextureTexts, tinygltf::Value(std::move(texts))}};
    // The picture is a texture of the file, named by the material's extras:
    // a material may bind a texture only to a mesh with texture coordinates,
    // which the game's meshes do not have.
    if (i < textureImages.size() && !textureImages[i].empty()) {
      tinygltf::Image image;
      image.uri = uriOf(textureImages[i]);
      model.images.push_back(image);
      tinygltf::Texture texture;
      texture.source = static_cast<int>(model.images.size() - 1);
      model.textures.push_back(texture);
      // The index of this texture in the model's texture list.
      extras[kPictureTexture] = tinygltf::Value(static_cast<int>(model.textures.size() - 1));
    }
    material.extras = tinygltf::Value(std::move(extras));
    model.materials.push_back(material);
  }
  // The primitive names only the first material; the others are carried for their extras.
  if (!model.materials.empty()) primitive.material = 0;

  tinygltf::Mesh gltfMesh;
  gltfMesh.name = utf8OfLatin1(name);
  gltfMesh.primitives.push_back(primitive);
  gltfMesh.extras = tinygltf::Value(tinygltf::Value::Object{{kRestKey, restValue(rest)}});
  model.meshes.push_back(gltfMesh);
  tinygltf::Node node;
  node.mesh = 0;
  node.name = gltfMesh.name;
  model.nodes.push_back(node);
  tinygltf::Scene scene;
  // One node at the root of one scene, made the default, so readers find the mesh without choosing
  // a scene.
  scene.nodes = {0};
  model.scenes.push_back(scene);
  model.defaultScene = 0;

  tinygltf::TinyGLTF writer;
  std::ostringstream out;
  // Arguments: no pretty printing, binary GLB output.
  if (!writer.WriteGltfSceneToStream(&model, out, false, true)) throw std::runtime_error("the glTF writer failed");
  const std::string bytes = out.str();
  return {bytes.begin(), bytes.end()};
}

// Parses with tinygltf, walks the chosen scene's nodes, then reads texture records and the rest
// value; any failure returns ok false with error set and a partly filled mesh.
GltfReadResult readGltf(std::span<const std::uint8_t> bytes, const std::filesystem::path& folder) {
  GltfReadResult result;
  tinygltf::TinyGLTF loader;
  BufferFolder buffers{folder};
  // Buffer files are reached only through these callbacks, with &buffers as their user pointer.
  loader.SetFsCallbacks({bufferFileExists, bufferFilePath, readBufferFile, writeNothing, &buffers});
  loader.SetImageLoader(skipImage, nullptr);
  tinygltf::Model model;
  std::string err, warn;
  // The GLB magic decides between binary and JSON parsing.
  const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
  // tinygltf takes the length as unsigned, so larger inputs are refused before the cast.
  if (bytes.size() > std::numeric_limits<unsigned>::max()) return result.error = "the file is too large", result;
  // The base directory is empty; external buffers are resolved by the callbacks against folder.
  const bool loaded = binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()), "")
                             : loader.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<unsigned>(bytes.size()), "");
  if (!loaded) {
    while (!err.empty() && err.back() == '\n') err.pop_back();
    result.error = "not a glTF file that can be read: " + (err.empty() ? std::string("no reason given") : err);
    return result;
  }

  Gatherer gatherer(model, result.mesh, bytes.size());
  std::vector<int> roots;
  // The default scene when it names one that exists, else the first scene; with no scene no node
  // is walked and the read ends with no triangles.
  if (model.defaultScene >= 0 && static_cast<std::size_t>(model.defaultScene) < model.scenes.size())
    roots = model.scenes[static_cast<std::size_t>(model.defaultScene)].nodes;
  else if (!model.scenes.empty())
    roots = model.scenes[0].nodes;
  for (int root : roots)
    if (!gatherer.node(root, kIdentity, 0, result.error)) return result;
  gatherer.finish();
  // A file whose primitives are all skipped or empty fails here, after finish().
  if (result.mesh.triangles.empty()) return result.error = "the model has no triangles", result;

  // Texture records: the texts export kept in each material's extras; the
  // names (and base colour pictures) of another program's materials.
  bool kept = false;
  // Records written by writeGlb are recognised by a four-element texts array; a string entry is
  // converted back to Latin-1, and any other entry leaves that text empty.
  for (const tinygltf::Material& material : model.materials) {
    const tinygltf::Value& texts = material.extras.Get(kTextureTexts);
    if (!texts.IsArray() || texts.ArrayLen() != 4) continue;
    kept = true;
    mesh::TextureInfo info;
    std::string* into[] = {&info.a, &info.b, &info.c, &info.d};
    for (int k = 0; k < 4; ++k)
      if (texts.Get(k).IsString()) *into[k] = latin1OfUtf8(texts.Get(k).Get<std::string>());
    result.mesh.textures.push_back(info);
  }
  // Used only when no material carries our texts: each material's name becomes text a and its base
  // colour image URI text b, and materials with neither are skipped.
  if (!kept)
    for (const tinygltf::Material& material : model.materials) {
      mesh::TextureInfo info;
      info.a = latin1OfUtf8(material.name);
      const int texture = material.pbrMetallicRoughness.baseColorTexture.index;
      if (texture >= 0 && static_cast<std::size_t>(texture) < model.textures.size()) {
        const int source = model.textures[static_cast<std::size_t>(texture)].source;
        if (source >= 0 && static_cast<std::size_t>(source) < model.images.size())
          info.b = latin1OfUtf8(model.images[static_cast<std::size_t>(source)].uri);
      }
      if (!info.a.empty() || !info.b.empty()) result.mesh.textures.push_back(info);
    }

  // The rest is read from the first mesh with the key; a refusal leaves rest empty with the reason
  // in restProblem and does not fail the read.
  if (const tinygltf::Mesh* withRest = gatherer.restMesh()) {
    std::string why;
    result.mesh.rest = restOfValue(withRest->extras.Get(kRestKey), why);
    if (!result.mesh.rest) result.mesh.restProblem = why;
  }
  result.ok = true;
  return result;
}

}  // namespace zen::models
