/*
 * Turns a MeshBuilder into a flat byte message and back. The writer lays out a magic word, then
 * each field in a fixed order, every list as a 64-bit count followed by its elements' raw bytes;
 * the reader must take the fields in exactly that order. Elements are copied as they lie in
 * memory, so both ends need the same type layout and byte order. Reading checks every count
 * against the bytes left, then checks the lists against each other, and only then rebuilds a
 * builder.
 */
#include "models/exchange/builder_message.h"

#include <cstring>
#include <memory>

namespace zen::models {
namespace {

constexpr std::uint32_t kMagic = 0x424D565A;  // "ZVMB"

class Writer {
 public:
  template <typename T>
  void put(const T& v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof v);
  }
  template <typename T>
  void list(const std::vector<T>& v) {
    put(std::uint64_t{v.size()});
    const auto* p = reinterpret_cast<const std::uint8_t*>(v.data());
    out.insert(out.end(), p, p + v.size() * sizeof(T));
  }
  std::vector<std::uint8_t> out;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : m_in(in) {}
  template <typename T>
  bool get(T& v) {
    // m_pos never passes the end of the input, so the subtraction cannot wrap; on failure nothing
    // is consumed.
    if (m_in.size() - m_pos < sizeof v) return false;
    std::memcpy(&v, m_in.data() + m_pos, sizeof v);
    m_pos += sizeof v;
    return true;
  }
  // A list whose count must fit in the bytes left: nothing is allocated for
  // elements that are not there.
  template <typename T>
  bool list(std::vector<T>& v) {
    std::uint64_t n;
    // Comparing against the bytes left divided by the element size keeps n * sizeof(T) from
    // overflowing: with 10 bytes left and 4-byte elements, at most 2 are accepted.
    if (!get(n) || n > (m_in.size() - m_pos) / sizeof(T)) return false;
    v.resize(n);
    if (n > 0) std::memcpy(v.data(), m_in.data() + m_pos, n * sizeof(T));
    m_pos += n * sizeof(T);
    return true;
  }
  bool atEnd() const { return m_pos == m_in.size(); }

 private:
  std::span<const std::uint8_t> m_in;
  std::size_t m_pos = 0;
};

bool allBelow(const std::vector<std::uint32_t>& v, std::size_t limit) {
  for (std::uint32_t x : v)
    if (x >= limit) return false;
  return true;
}

// The animation, after a flag byte: 0 for none.
void writeAnimation(Writer& w, const ModelAnimation* a) {
  w.put(std::uint8_t{a != nullptr});
  if (!a) return;
  // Strings travel as char lists, and the reader turns them back the same way.
  w.list(std::vector<char>(a->name.begin(), a->name.end()));
  w.put(a->ticksPerSecond);
  w.list(a->frames);
  w.put(std::uint64_t{a->tracks.size()});
  for (const FrameTrack& t : a->tracks) {
    w.put(t.frame);
    w.list(t.rotations);
    w.list(t.scales);
    w.list(t.positions);
    w.list(t.matrices);
  }
  w.list(a->skin.bones);
  w.list(a->skin.influenceStart);
  w.list(a->skin.influences);
}

// Null in `out` for none; false when the bytes are damaged.
bool readAnimation(Reader& r, std::shared_ptr<const ModelAnimation>& out) {
  std::uint8_t has = 0;
  // A flag other than 0 or 1 marks the bytes as damaged.
  if (!r.get(has) || has > 1) return false;
  if (!has) return true;
  auto a = std::make_shared<ModelAnimation>();
  std::vector<char> name;
  std::uint64_t tracks = 0;
  bool ok = r.list(name) && r.get(a->ticksPerSecond) && r.list(a->frames) && r.get(tracks);
  a->name.assign(name.begin(), name.end());
  // A track takes at least 36 bytes: its count bounds nothing by itself.
  for (std::uint64_t i = 0; ok && i < tracks; ++i) {
    FrameTrack t;
    ok = r.get(t.frame) && r.list(t.rotations) && r.list(t.scales) && r.list(t.positions) && r.list(t.matrices);
    if (ok) a->tracks.push_back(std::move(t));
  }
  ok = ok && r.list(a->skin.bones) && r.list(a->skin.influenceStart) && r.list(a->skin.influences);
  // out receives the partly read animation even when ok is false; readBuilderMessage then fails
  // and does not use it.
  out = std::move(a);
  return ok;
}

}  // namespace

std::vector<std::uint8_t> writeBuilderMessage(const MeshBuilder& b) {
  Writer w;
  w.put(kMagic);
  w.list(b.vertices());
  w.list(b.normals());
  std::vector<std::uint32_t> sizes(b.GetFaceCount());
  // Faces are sent as corner counts; the reader rebuilds face boundaries by walking the flat
  // corner lists with these counts.
  for (std::size_t f = 0; f < sizes.size(); ++f) sizes[f] = static_cast<std::uint32_t>(b.cornerCount(f));
  w.list(sizes);
  w.list(b.cornerVertices());
  w.list(b.cornerNormals());
  w.list(b.textureCoords());
  w.list(b.vertexColors());
  w.put(std::uint64_t{b.materials().size()});
  for (const Material& m : b.materials()) {
    w.put(m.faceColor);
    w.put(m.power);
    w.put(m.specular);
    w.put(m.emissive);
    w.list(std::vector<char>(m.name.begin(), m.name.end()));
    w.list(std::vector<char>(m.textureFile.begin(), m.textureFile.end()));
  }
  w.list(b.faceMaterials());
  writeAnimation(w, b.animation().get());
  return std::move(w.out);
}

bool readBuilderMessage(std::span<const std::uint8_t> message, MeshBuilder& builder, std::string* error) {
  Reader r(message);
  std::uint32_t magic = 0;
  std::vector<Vector3> vertices, normals;
  std::vector<std::uint32_t> sizes, cornerVertex, cornerNormal, faceMaterials;
  std::vector<TextureCoord> uv;
  std::vector<VertexColor> colors;
  std::uint64_t materialCount = 0;
  bool ok = r.get(magic) && magic == kMagic && r.list(vertices) && r.list(normals) && r.list(sizes) &&
            r.list(cornerVertex) && r.list(cornerNormal) && r.list(uv) && r.list(colors) && r.get(materialCount);
  // A material takes at least 60 bytes: its count bounds nothing by itself.
  std::vector<Material> materials;
  for (std::uint64_t i = 0; ok && i < materialCount; ++i) {
    Material m;
    std::vector<char> name, texture;
    ok = r.get(m.faceColor) && r.get(m.power) && r.get(m.specular) && r.get(m.emissive) && r.list(name) &&
         r.list(texture);
    m.name.assign(name.begin(), name.end());
    m.textureFile.assign(texture.begin(), texture.end());
    if (ok) materials.push_back(std::move(m));
  }
  std::shared_ptr<const ModelAnimation> animation;
  // atEnd rejects any bytes left after the last field.
  ok = ok && r.list(faceMaterials) && readAnimation(r, animation) && r.atEnd();
  // The lists must agree with each other.
  std::uint64_t corners = 0;
  // Summed in 64 bits so that many large faces cannot wrap before the comparison with the corner
  // lists.
  for (std::uint32_t s : sizes) corners += s;
  // The counts must fit in 32-bit indices, every corner and face index must name an existing
  // vertex, normal or material, and texture coordinates, vertex colours and face materials are
  // either absent or one per vertex or face.
  ok = ok && vertices.size() < UINT32_MAX && normals.size() < UINT32_MAX && corners == cornerVertex.size() &&
       corners == cornerNormal.size() && corners < UINT32_MAX && allBelow(cornerVertex, vertices.size()) &&
       allBelow(cornerNormal, normals.size()) && (uv.empty() || uv.size() == vertices.size()) &&
       (colors.empty() || colors.size() == vertices.size()) &&
       (faceMaterials.empty() || faceMaterials.size() == sizes.size()) && allBelow(faceMaterials, materials.size()) &&
       (!animation || animation->consistent(vertices.size()));
  if (!ok) {
    if (error) *error = "the model reader's answer is damaged";
    return false;
  }
  // Built in a local builder and moved in only at the end, so on any failure the caller's builder
  // is left as it was.
  MeshBuilder b;
  b.reserve(vertices.size(), sizes.size(), corners);
  for (const Vector3& v : vertices) b.AddVertex(v.x, v.y, v.z);
  for (const Vector3& n : normals) b.AddNormal(n.x, n.y, n.z);
  std::size_t c = 0;
  for (std::uint32_t s : sizes) {
    MeshBuilder::Face face = b.CreateFace();
    // c runs through the flat corner lists across all faces; the checked sum of sizes keeps it
    // inside them.
    for (std::uint32_t k = 0; k < s; ++k, ++c) face.AddVertexAndNormalIndexed(cornerVertex[c], cornerNormal[c]);
  }
  b.setTextureCoords(std::move(uv));
  b.setVertexColors(std::move(colors));
  b.setMaterials(std::move(materials));
  b.setFaceMaterials(std::move(faceMaterials));
  b.setAnimation(std::move(animation));
  builder = std::move(b);
  return true;
}

}  // namespace zen::models
