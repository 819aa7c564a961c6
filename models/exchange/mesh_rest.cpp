/*
 * Turns the parts of a game mesh file that a standard model does not carry into a MeshRest, that
 * rest into a tinygltf Value for a glTF file's extras and back, and the rest plus an edited mesh
 * into file bytes again. restOfMesh takes the file, its headers and the loaded body. restValue
 * writes each byte block as base64 text and each field as a JSON number. restOfValue checks every
 * key and size before it accepts a value, naming the first problem in `why`. meshFileWithRest lays
 * the mesh out with the writer, then puts back the head, the length fields of empty texts, the
 * trailing bytes and a short file's length. Positions and normals are kept as bits only when a
 * round trip through the editors' frame would change them.
 */
#include "models/exchange/mesh_rest.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/little_endian.h"
#include "mesh/mesh_format.h"
#include "mesh/mesh_loader.h"
#include "mesh/mesh_writer.h"
#include "models/exchange/base64.h"

namespace zen::models {

namespace {

using Bytes = std::vector<std::uint8_t>;
using tinygltf::Value;

// Written under "format" and required exactly on reading, so a value of any other format is
// refused.
constexpr char kFormat[] = "zenthar mesh rest 1";

// Fixed-size records as raw little-endian bytes, and back.
template <typename Record>
Bytes bytesOf(const std::vector<Record>& records) {
  // The vectors' memory is copied as it is, so the output's byte order is the machine's; the
  // assertion limits this to little-endian machines, where that order matches the file.
  static_assert(std::is_trivially_copyable_v<Record> && std::endian::native == std::endian::little);
  Bytes out(records.size() * sizeof(Record));
  // The copy is skipped for an empty vector, whose data() need not point anywhere.
  if (!records.empty()) std::memcpy(out.data(), records.data(), out.size());
  return out;
}
template <typename Record>
bool recordsOf(const Bytes& bytes, std::size_t recordSize, std::vector<Record>& records) {
  static_assert(std::is_trivially_copyable_v<Record>);
  // Refuses when the record size the caller expects is not the type's size, or when the bytes are
  // not a whole number of records; e.g. with recordSize 4, 10 bytes are refused and 12 give three
  // records.
  if (sizeof(Record) != recordSize || bytes.size() % recordSize != 0) return false;
  records.resize(bytes.size() / recordSize);
  if (!bytes.empty()) std::memcpy(records.data(), bytes.data(), bytes.size());
  return true;
}

// Byte blocks travel as base64 text, since a JSON value holds no raw bytes.
Value text(const Bytes& bytes) { return Value(encodeBase64(bytes)); }
Value number(double v) { return Value(v); }

// Reading the value back: each step says what is wrong.
struct Reader {
  // The object being read and the caller's message; each failed step writes `why` and returns
  // false, so the caller only has to pass the false on.
  const Value::Object& object;
  std::string& why;

  const Value* find(const std::string& key) const {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &it->second;
  }
  bool bytes(const std::string& key, Bytes& out, bool optional = false) const {
    const Value* v = find(key);
    // A missing key is accepted when optional, and `out` is then left as it was; otherwise the
    // comma expression sets `why` and yields false.
    if (!v) return optional || (why = "\"" + key + "\" is missing", false);
    // A value that is not a string is reported as not base64, the same as text that fails to
    // decode.
    std::optional<Bytes> decoded = v->IsString() ? decodeBase64(v->Get<std::string>()) : std::nullopt;
    if (!decoded) return why = "\"" + key + "\" is not base64 text", false;
    out = std::move(*decoded);
    return true;
  }
  // Accepts a number only when it lies in [low, high] and has no fraction; e.g. with low 0, both
  // 3.5 and -1 are refused. `out` is set even when the number is refused.
  static bool integer(const Value& v, double low, double high, double& out) {
    if (!v.IsNumber()) return false;
    out = v.GetNumberAsDouble();
    return out >= low && out <= high && std::floor(out) == out;
  }
  bool integer(const std::string& key, double low, double high, double& out, bool optional = false) const {
    const Value* v = find(key);
    if (!v) return optional || (why = "\"" + key + "\" is missing", false);
    if (!integer(*v, low, high, out)) return why = "\"" + key + "\" is not a whole number in range", false;
    return true;
  }
};

// Each kept value becomes 12 bytes of base64 under its vertex number written in decimal, since the
// keys of a JSON object are text.
Value overridesValue(const std::map<std::uint32_t, Bits3>& bits) {
  Value::Object object;
  for (const auto& [vertex, value] : bits) {
    Bytes raw(12);
    std::memcpy(raw.data(), value.data(), 12);
    object[std::to_string(vertex)] = text(raw);
  }
  return Value(std::move(object));
}

// A missing value means no overrides. A key must be 1 to 6 decimal digits naming a vertex below
// vertexCount; the length cap keeps stoul in range before the comparison. Leading zeros are
// accepted, so "007" names vertex 7.
bool overridesOf(const Value* value, std::size_t vertexCount, std::map<std::uint32_t, Bits3>& out, std::string& why) {
  if (!value) return true;
  if (!value->IsObject()) return why = "overridden values are not an object", false;
  for (const auto& [key, bits] : value->Get<Value::Object>()) {
    std::size_t vertex = 0;
    if (key.empty() || key.size() > 6 || key.find_first_not_of("0123456789") != std::string::npos ||
        (vertex = std::stoul(key)) >= vertexCount)
      return why = "an overridden value names vertex \"" + key + "\", not one of the mesh's", false;
    std::optional<Bytes> raw = bits.IsString() ? decodeBase64(bits.Get<std::string>()) : std::nullopt;
    // Each value must decode to exactly 12 bytes, the bits of three floats.
    if (!raw || raw->size() != 12) return why = "the overridden value of vertex " + key + " is not 12 bytes", false;
    std::memcpy(out[static_cast<std::uint32_t>(vertex)].data(), raw->data(), 12);
  }
  return true;
}

// The bits are reinterpreted without conversion, so NaN payloads and negative zero come through as
// they are.
float floatOf(std::uint32_t bits) { return std::bit_cast<float>(bits); }

}  // namespace

// The class identifier is the 32-bit little-endian word at bytes 4 to 7 of the head; a head
// shorter than 8 bytes, or any other identifier, counts as Msh.
mesh::MeshKind MeshRest::kind() const {
  return head.size() >= 8 && core::readU32le(head.data() + 4) == core::class_id::kAMesh ? mesh::MeshKind::Amh
                                                                                        : mesh::MeshKind::Msh;
}

Bits3 bitsOf(float x, float y, float z) {
  return {std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y), std::bit_cast<std::uint32_t>(z)};
}

std::array<float, 3> shownPosition(const Bits3& game) {
  const float x = floatOf(game[0]), y = floatOf(game[1]), z = floatOf(game[2]);
  // A position with any coordinate that is not finite shows as the origin; restOfMesh then keeps
  // the file's bits among the overrides.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return {0, 0, 0};
  return editorFrame(x, y, z);
}

std::array<float, 3> shownNormal(const Bits3& game) {
  const float x = floatOf(game[0]), y = floatOf(game[1]), z = floatOf(game[2]);
  const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
  // Unit length within what a glTF reader accepts; anything else is made so.
  if (std::isfinite(length) && std::abs(length - 1) < 1e-4) return editorFrame(x, y, z);
  // A zero or non-finite length has no direction, so the normal shows as straight up. Any other
  // length is scaled to unit; e.g. (0, 0, 0.5) has length 0.5 and shows as (0, 0, -1).
  if (!std::isfinite(length) || length == 0) return {0, 1, 0};
  return editorFrame(float(x / length), float(y / length), float(z / length));
}

MeshRest restOfMesh(std::span<const std::uint8_t> file, const mesh::MeshHeaders& headers, const mesh::Mesh& body) {
  MeshRest rest;
  // The body starts right after the second header, at sectionOffset plus one header size;
  // everything before it is kept as the head.
  const std::uint64_t bodyStart = std::uint64_t{headers.sectionOffset()} + mesh::kHeaderSize;
  rest.head.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(bodyStart));
  for (std::size_t k = 0; k < body.vertices.size(); ++k) {
    const mesh::Vertex& v = body.vertices[k];
    rest.vertexFields.push_back(v.extra);
    const Bits3 bits = bitsOf(v.x, v.y, v.z);
    // Each vertex keeps its fourth field. Its position is kept as bits only when showing it and
    // mapping it back does not give the same bits, e.g. a NaN coordinate, which shows as 0.
    const auto shown = shownPosition(bits);
    const auto back = editorFrame(shown[0], shown[1], shown[2]);
    if (bitsOf(back[0], back[1], back[2]) != bits) rest.positions[static_cast<std::uint32_t>(k)] = bits;
  }
  // restOfMesh always fills the corners, so an import of this export matches triangles by their
  // corners rather than by their order.
  rest.polygonCorners.emplace();
  for (const mesh::Polygon& p : body.polygons) {
    rest.polygonFields.push_back(p.extra);
    rest.polygonCorners->push_back(p.index);
  }
  rest.shortTriples = body.shortTriples;
  rest.gap1 = body.gap1;
  // One normal per vertex travels as standard normals plus overrides; any other count travels
  // whole as normalBlock, since a standard file cannot show it vertex by vertex.
  if (body.normals.size() == body.vertices.size()) {
    for (std::size_t k = 0; k < body.normals.size(); ++k) {
      const mesh::Normal& n = body.normals[k];
      const Bits3 bits = bitsOf(n.x, n.y, n.z);
      const auto shown = shownNormal(bits);
      const auto back = editorFrame(shown[0], shown[1], shown[2]);
      if (bitsOf(back[0], back[1], back[2]) != bits) rest.normals[static_cast<std::uint32_t>(k)] = bits;
    }
  } else {
    rest.normalBlock = body.normals;
  }
  rest.longTriples = body.longTriples;
  rest.gap2 = body.gap2;
  rest.records24 = body.records24;

  // The body as the writer lays it out has the file's length (an empty text
  // takes its 4-byte length field whatever number it holds).
  const std::uint64_t bodyEnd = bodyStart + (mesh::writeMesh(body).size() - 2 * mesh::kHeaderSize);
  std::uint64_t recordsSize = 0;
  // The texture information block ends the body. Each record takes kMinTextureInfoSize plus the
  // bytes of its four texts, so bodyEnd minus this sum is where the first record starts.
  for (const mesh::TextureInfo& t : body.textures) recordsSize += mesh::kMinTextureInfoSize + t.a.size() + t.b.size() + t.c.size() + t.d.size();
  const auto i32At = [&](std::uint64_t at) {
    std::uint32_t v = 0;
    // Bytes past the file's end read as 0, since a file that ends early may not hold the whole
    // body.
    for (std::uint64_t k = 0; k < 4; ++k) v |= at + k < file.size() ? std::uint32_t{file[at + k]} << (8 * k) : 0;
    return static_cast<std::int32_t>(v);
  };
  std::uint64_t at = bodyEnd - recordsSize;
  for (const mesh::TextureInfo& t : body.textures) {
    TextureRest& r = rest.textures.emplace_back();
    r.lead = t.lead;
    r.tail = t.tail;
    // Steps over the record's lead. Each text is then a 4-byte length field followed by its bytes,
    // and the tail comes after the fourth text.
    at += 4;
    int k = 0;
    for (const std::string* s : {&t.a, &t.b, &t.c, &t.d}) {
      // Only an empty text keeps its length field, which may hold any number up to 0; a text with
      // bytes needs no record of it.
      if (s->empty()) r.emptyTextLengths[k] = i32At(at);
      at += 4 + s->size();
      ++k;
    }
    at += mesh::kTextureTailSize;
  }
  // Bytes past the body travel as `after`. A file shorter than the body the loader read keeps its
  // length instead, so the file written back can be cut to it again.
  if (bodyEnd < file.size())
    rest.after.assign(file.begin() + static_cast<std::ptrdiff_t>(bodyEnd), file.end());
  else if (bodyEnd > file.size())
    rest.fileSize = file.size();
  return rest;
}

tinygltf::Value restValue(const MeshRest& rest) {
  // Optional parts are written only when they are present or non-empty (polygonCorners,
  // normalBlock, positions, normals, non-zero emptyTextLengths, fileSize); restOfValue reads a
  // missing key as none.
  Value::Object o;
  o["format"] = Value(std::string(kFormat));
  o["head"] = text(rest.head);
  o["vertexFields"] = text(bytesOf(rest.vertexFields));
  o["polygonFields"] = text(bytesOf(rest.polygonFields));
  if (rest.polygonCorners) o["polygonCorners"] = text(bytesOf(*rest.polygonCorners));
  o["shortTriples"] = text(bytesOf(rest.shortTriples));
  o["gap1"] = number(rest.gap1);
  if (rest.normalBlock) o["normalBlock"] = text(bytesOf(*rest.normalBlock));
  o["longTriples"] = text(bytesOf(rest.longTriples));
  o["gap2"] = number(rest.gap2);
  o["records24"] = text(bytesOf(rest.records24));
  if (!rest.positions.empty()) o["positions"] = overridesValue(rest.positions);
  if (!rest.normals.empty()) o["normals"] = overridesValue(rest.normals);
  Value::Array textures;
  for (const TextureRest& t : rest.textures) {
    Value::Object record;
    record["lead"] = number(t.lead);
    record["tail"] = text(Bytes(t.tail.begin(), t.tail.end()));
    // All-zero lengths are left out; a record read without the key has zero lengths, the same
    // value.
    if (t.emptyTextLengths != std::array<std::int32_t, 4>{}) {
      Value::Array lengths;
      for (std::int32_t length : t.emptyTextLengths) lengths.push_back(number(length));
      record["emptyTextLengths"] = Value(std::move(lengths));
    }
    textures.push_back(Value(std::move(record)));
  }
  o["textureRecords"] = Value(std::move(textures));
  o["after"] = text(rest.after);
  if (rest.fileSize) o["fileSize"] = number(double(*rest.fileSize));
  return Value(std::move(o));
}

std::optional<MeshRest> restOfValue(const tinygltf::Value& value, std::string& why) {
  // Fields are checked in the order restValue writes them, and the first failure returns nothing,
  // with `why` set by Reader or here.
  if (!value.IsObject()) return why = "not an object", std::nullopt;
  const Reader in{value.Get<Value::Object>(), why};
  const Value* format = in.find("format");
  if (!format || !format->IsString() || format->Get<std::string>() != kFormat) return why = "not of the format \"" + std::string(kFormat) + "\"", std::nullopt;
  MeshRest rest;
  Bytes raw;
  double v = 0;
  if (!in.bytes("head", rest.head)) return std::nullopt;
  const mesh::MeshHeaders headers = mesh::readMeshHeaders(rest.head);
  // The head must parse as valid headers and end exactly where those headers place the body, so
  // meshFileWithRest can put it before any body.
  if (!mesh::isValidMesh(headers) || std::uint64_t{headers.sectionOffset()} + mesh::kHeaderSize != rest.head.size())
    return why = "the head is not the start of a mesh file", std::nullopt;
  // An empty `why` means Reader found the text and only the record count failed, so the record
  // message is given; otherwise Reader's reason stands.
  if (!in.bytes("vertexFields", raw) || !recordsOf(raw, 4, rest.vertexFields)) return why = why.empty() ? "\"vertexFields\" is not whole records" : why, std::nullopt;
  // The count of vertex fields is the vertex count, checked against kMaxVertices before the
  // corners and overrides are checked against it.
  if (rest.vertexFields.size() > mesh::kMaxVertices) return why = "more vertices than a mesh can index", std::nullopt;
  if (!in.bytes("polygonFields", raw) || !recordsOf(raw, 2, rest.polygonFields)) return why = why.empty() ? "\"polygonFields\" is not whole records" : why, std::nullopt;
  // Corners are optional, for older exports. When present there must be one triple per polygon
  // field, and each corner must name a vertex; e.g. with 8 vertex fields, a corner of 8 or -1 is
  // refused.
  if (in.find("polygonCorners")) {
    rest.polygonCorners.emplace();
    if (!in.bytes("polygonCorners", raw) || !recordsOf(raw, 6, *rest.polygonCorners)) return why = why.empty() ? "\"polygonCorners\" is not whole records" : why, std::nullopt;
    if (rest.polygonCorners->size() != rest.polygonFields.size()) return why = "\"polygonCorners\" is not one record per polygon", std::nullopt;
    for (const auto& corners : *rest.polygonCorners)
      for (std::int16_t corner : corners)
        if (corner < 0 || static_cast<std::size_t>(corner) >= rest.vertexFields.size())
          return why = "\"polygonCorners\" names vertex " + std::to_string(corner) + ", not one of the mesh's", std::nullopt;
  }
  if (!in.bytes("shortTriples", raw) || !recordsOf(raw, mesh::kShortTripleSize, rest.shortTriples)) return why = why.empty() ? "\"shortTriples\" is not whole records" : why, std::nullopt;
  // gap1 and gap2 are unsigned 32-bit fields, so any whole number from 0 to UINT32_MAX is
  // accepted.
  if (!in.integer("gap1", 0, UINT32_MAX, v)) return std::nullopt;
  rest.gap1 = static_cast<std::uint32_t>(v);
  if (in.find("normalBlock")) {
    rest.normalBlock.emplace();
    if (!in.bytes("normalBlock", raw) || !recordsOf(raw, mesh::kNormalSize, *rest.normalBlock)) return why = why.empty() ? "\"normalBlock\" is not whole records" : why, std::nullopt;
  }
  if (!in.bytes("longTriples", raw) || !recordsOf(raw, mesh::kLongTripleSize, rest.longTriples)) return why = why.empty() ? "\"longTriples\" is not whole records" : why, std::nullopt;
  if (!in.integer("gap2", 0, UINT32_MAX, v)) return std::nullopt;
  rest.gap2 = static_cast<std::uint32_t>(v);
  if (!in.bytes("records24", raw) || !recordsOf(raw, mesh::kRecord24Size, rest.records24)) return why = why.empty() ? "\"records24\" is not whole records" : why, std::nullopt;
  // Override keys are checked against the vertex count read above, so vertexFields has to be read
  // first.
  if (!overridesOf(in.find("positions"), rest.vertexFields.size(), rest.positions, why) ||
      !overridesOf(in.find("normals"), rest.vertexFields.size(), rest.normals, why))
    return std::nullopt;
  // An empty list may be written as nothing at all.
  const Value* textures = in.find("textureRecords");
  // A null value counts as an empty list, as a missing one does; any other value that is not an
  // array is refused.
  if (textures && !textures->IsArray() && textures->Type() != tinygltf::NULL_TYPE) return why = "\"textureRecords\" is not a list", std::nullopt;
  for (const Value& record : textures && textures->IsArray() ? textures->Get<Value::Array>() : Value::Array{}) {
    if (!record.IsObject()) return why = "a texture record is not an object", std::nullopt;
    const Reader r{record.Get<Value::Object>(), why};
    TextureRest& t = rest.textures.emplace_back();
    // lead is a signed 32-bit field; tail must decode to exactly the record's tail size.
    if (!r.integer("lead", INT32_MIN, INT32_MAX, v)) return std::nullopt;
    t.lead = static_cast<std::int32_t>(v);
    if (!r.bytes("tail", raw)) return std::nullopt;
    if (raw.size() != t.tail.size()) return why = "a texture record's tail is not 12 bytes", std::nullopt;
    std::copy(raw.begin(), raw.end(), t.tail.begin());
    if (const Value* lengths = r.find("emptyTextLengths")) {
      if (!lengths->IsArray() || lengths->ArrayLen() != 4) return why = "\"emptyTextLengths\" is not four numbers", std::nullopt;
      for (std::size_t k = 0; k < 4; ++k) {
        // Each length must be a whole number from INT32_MIN to 0, the range an empty text's length
        // field may hold.
        if (!Reader::integer(lengths->Get(static_cast<int>(k)), INT32_MIN, 0, v)) return why = "\"emptyTextLengths\" holds a number that is not an empty text's", std::nullopt;
        t.emptyTextLengths[k] = static_cast<std::int32_t>(v);
      }
    }
  }
  if (!in.bytes("after", rest.after)) return std::nullopt;
  if (in.find("fileSize")) {
    // fileSize is capped at 2^40, which a double holds exactly, before the cast.
    if (!in.integer("fileSize", 0, double(std::uint64_t{1} << 40), v)) return std::nullopt;
    rest.fileSize = static_cast<std::uint64_t>(v);
  }
  return rest;
}

std::vector<std::uint8_t> meshFileWithRest(const mesh::Mesh& model, const MeshRest& rest) {
  const Bytes written = mesh::writeMesh(model);
  // The rest's head is used only when the mesh's kind matches the kind named by the head's class
  // identifier; otherwise the writer's new headers stay and the body follows them.
  Bytes file = model.kind == rest.kind() ? rest.head : Bytes(written.begin(), written.begin() + 2 * mesh::kHeaderSize);
  file.insert(file.end(), written.begin() + 2 * mesh::kHeaderSize, written.end());
  // The length fields of empty texts, as the file had them.
  std::size_t recordsSize = 0;
  for (const mesh::TextureInfo& t : model.textures) recordsSize += mesh::kMinTextureInfoSize + t.a.size() + t.b.size() + t.c.size() + t.d.size();
  // As in restOfMesh, the texture records end the written body, so stepping back by their total
  // size finds the first one; `after` has not been appended yet.
  std::size_t at = file.size() - recordsSize;
  for (std::size_t i = 0; i < model.textures.size(); ++i) {
    const mesh::TextureInfo& t = model.textures[i];
    at += 4;
    int k = 0;
    for (const std::string* s : {&t.a, &t.b, &t.c, &t.d}) {
      // Records beyond those in the rest keep the writer's lengths; each kept length is written
      // little-endian over the field.
      if (s->empty() && i < rest.textures.size())
        for (int b = 0; b < 4; ++b) file[at + b] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(rest.textures[i].emptyTextLengths[k]) >> (8 * b));
      at += 4 + s->size();
      ++k;
    }
    at += mesh::kTextureTailSize;
  }
  file.insert(file.end(), rest.after.begin(), rest.after.end());
  // A file that ended early: the bytes it did not hold read as 0, and stay out while they are 0.
  if (rest.fileSize && *rest.fileSize < file.size() &&
      std::all_of(file.begin() + static_cast<std::ptrdiff_t>(*rest.fileSize), file.end(), [](std::uint8_t b) { return b == 0; }))
    file.resize(static_cast<std::size_t>(*rest.fileSize));
  return file;
}

}  // namespace zen::models
