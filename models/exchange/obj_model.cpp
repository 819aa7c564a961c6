/*
 * Writes a game mesh as an OBJ and MTL pair and reads back OBJ files written that way. writeObj
 * puts positions and normals into the shown frame and turns each triangle's corners. It adds one
 * comment line of base64 JSON holding the rest, the four texts of each texture record, and the
 * float bits of every shown position. readOwnObj parses the v, vn and f lines into a GltfMesh and
 * fans polygons into triangles. It then decodes that comment, and when the comment's positions
 * match the rest, vertexNumbersByPosition maps the file's vertices to the exported ones. A missing
 * or mismatched comment sets restProblem but does not fail the read.
 */
#include "mesh/mesh_format.h"
#include "models/exchange/obj_model.h"

#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "models/exchange/base64.h"
#include "models/exchange/rest_matching.h"

namespace zen::models {

namespace {

using Json = nlohmann::json;
using tinygltf::Value;

// Key of the shown positions in the carried JSON; writeObj writes it and readOwnObj looks it up.
constexpr char kVertexPositions[] = "vertexPositions";

// The positions the comment's `vertexPositions` holds (little-endian float
// bits, 12 bytes a vertex); nothing when the text is not such a list.
std::optional<std::vector<Bits3>> positionsOf(const Json& text) {
  if (!text.is_string()) return std::nullopt;
  const std::optional<std::vector<std::uint8_t>> raw = decodeBase64(text.get<std::string>());
  // Text that is not base64, or whose length is not a multiple of 12, is refused as a whole.
  if (!raw || raw->size() % 12 != 0) return std::nullopt;
  std::vector<Bits3> positions(raw->size() / 12);
  // Byte i goes to vertex i/12, component (i%12)/4, shifted by 8*(i%4), lowest byte first; for
  // example, byte 13 goes to vertex 1, component 0, shift 8.
  for (std::size_t i = 0; i < raw->size(); ++i) positions[i / 12][i % 12 / 4] |= std::uint32_t{(*raw)[i]} << (8 * (i % 4));
  return positions;
}

// Converts recursively. Integers stay integers, other numbers become doubles, and any kind not
// listed below becomes null.
Json jsonOf(const Value& v) {
  if (v.IsObject()) {
    Json o = Json::object();
    for (const auto& [key, item] : v.Get<Value::Object>()) o[key] = jsonOf(item);
    return o;
  }
  if (v.IsArray()) {
    Json a = Json::array();
    for (const Value& item : v.Get<Value::Array>()) a.push_back(jsonOf(item));
    return a;
  }
  if (v.IsString()) return v.Get<std::string>();
  if (v.IsInt()) return v.Get<int>();
  if (v.IsNumber()) return v.GetNumberAsDouble();
  if (v.IsBool()) return v.Get<bool>();
  return nullptr;
}

// The rest is at most three levels deep; anything deeper is no rest.
Value valueOf(const Json& j, int depth = 0) {
  // Past depth 8 a subtree becomes an empty Value, which bounds the recursion on a deeply nested
  // comment.
  if (depth > 8) return Value();
  if (j.is_object()) {
    Value::Object o;
    for (const auto& [key, item] : j.items()) o[key] = valueOf(item, depth + 1);
    return Value(std::move(o));
  }
  if (j.is_array()) {
    Value::Array a;
    for (const Json& item : j) a.push_back(valueOf(item, depth + 1));
    return Value(std::move(a));
  }
  if (j.is_string()) return Value(j.get<std::string>());
  // Every JSON number becomes a double here, integers included.
  if (j.is_number()) return Value(j.get<double>());
  if (j.is_boolean()) return Value(j.get<bool>());
  return Value();
}

std::string number(float v) {
  char text[32];
  // Nine significant digits are enough for a float to parse back to the same bits, which the
  // position matching in readOwnObj depends on.
  std::snprintf(text, sizeof text, "%.9g", double(v));
  return text;
}

std::string materialName(const mesh::TextureInfo& t, std::size_t i) {
  // A record with an empty first text is named by its index, for example texture_record_2. Blanks
  // become underscores because OBJ and MTL names end at whitespace.
  std::string name = t.a.empty() ? "texture_record_" + std::to_string(i) : utf8OfLatin1(t.a);
  for (char& c : name)
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = '_';
  return name;
}

// The next blank-separated word of `line`, which then starts after it.
std::string_view word(std::string_view& line) {
  const std::size_t start = line.find_first_not_of(" \t\r");
  // On a line of blanks only, the line is emptied and an empty word is returned; that empty word
  // ends the face loop in readOwnObj.
  if (start == std::string_view::npos) return line = {}, std::string_view{};
  const std::size_t end = line.find_first_of(" \t\r", start);
  const std::string_view w = line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  // For example, " v 1 2" gives "v" and leaves " 1 2".
  line = end == std::string_view::npos ? std::string_view{} : line.substr(end);
  return w;
}

bool floatOf(std::string_view w, float& out) {
  const std::string text(w);  // strtof needs the terminator
  char* end = nullptr;
  out = std::strtof(text.c_str(), &end);
  // Only a whole word that parses to a finite value is accepted, so "1.5x", an empty word, "inf"
  // and "nan" are all refused.
  return !text.empty() && end == text.c_str() + text.size() && std::isfinite(out);
}

}  // namespace

ObjFiles writeObj(const mesh::Mesh& m, const MeshRest& rest, const std::vector<std::string>& textureImages,
                  const std::string& baseName) {
  ObjFiles files;
  std::string& obj = files.obj;
  obj = "# zenconv: a game mesh in the editors' frame (right-handed, y up)\n";
  obj += "mtllib " + utf8OfLatin1(baseName) + ".mtl\no " + utf8OfLatin1(baseName) + "\n";
  for (const mesh::Vertex& v : m.vertices) {
    const auto p = shownPosition(bitsOf(v.x, v.y, v.z));
    obj += "v " + number(p[0]) + " " + number(p[1]) + " " + number(p[2]) + "\n";
  }
  // Normals are written only when there is exactly one per vertex; each corner then names the same
  // index twice, as in 3//3.
  const bool normals = m.normals.size() == m.vertices.size();
  if (normals)
    for (const mesh::Normal& n : m.normals) {
      const auto s = shownNormal(bitsOf(n.x, n.y, n.z));
      obj += "vn " + number(s[0]) + " " + number(s[1]) + " " + number(s[2]) + "\n";
    }
  // Only the first record is named, so every face uses its material.
  if (!m.textures.empty()) obj += "usemtl " + materialName(m.textures[0], 0) + "\n";
  for (const mesh::Polygon& p : m.polygons) {
    obj += "f";
    // Corners go out as 0, 2, 1. readOwnObj builds corners[0], corners[2], corners[1] from them,
    // which restores 0, 1, 2.
    for (int c : {0, 2, 1}) {  // the editors' winding
      // OBJ counts vertices from 1.
      const std::string index = std::to_string(p.index[static_cast<std::size_t>(c)] + 1);
      obj += " " + index + (normals ? "//" + index : "");
    }
    obj += "\n";
  }
  Json carried = Json::object();
  carried["rest"] = jsonOf(restValue(rest));
  Json texts = Json::array();
  for (const mesh::TextureInfo& t : m.textures) texts.push_back({utf8OfLatin1(t.a), utf8OfLatin1(t.b), utf8OfLatin1(t.c), utf8OfLatin1(t.d)});
  carried["textureTexts"] = texts;
  // What each "v" line shows, by vertex number: an editor that keeps this
  // comment and reorders the vertices has them known again by their positions.
  std::vector<std::uint8_t> shown;
  // Each 32-bit word goes out lowest byte first, the layout positionsOf reads. Because number()
  // round-trips floats, these bits equal what parsing the v lines gives.
  for (const mesh::Vertex& v : m.vertices) {
    const auto p = shownPosition(bitsOf(v.x, v.y, v.z));
    const Bits3 bits = bitsOf(p[0], p[1], p[2]);
    for (std::uint32_t word : bits)
      for (int b = 0; b < 4; ++b) shown.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
  }
  carried[kVertexPositions] = encodeBase64(shown);
  const std::string json = carried.dump();
  // The JSON is base64-encoded so that it stays on a single line after kRestComment.
  obj += kRestComment + encodeBase64({reinterpret_cast<const std::uint8_t*>(json.data()), json.size()}) + "\n";

  for (std::size_t i = 0; i < m.textures.size(); ++i) {
    files.mtl += "newmtl " + materialName(m.textures[i], i) + "\nKd 0.8 0.8 0.8\n";
    // map_Kd is written only when a picture name at the same index is non-empty.
    if (i < textureImages.size() && !textureImages[i].empty()) files.mtl += "map_Kd " + utf8OfLatin1(textureImages[i]) + "\n";
    files.mtl += "\n";
  }
  if (m.textures.empty()) files.mtl = "# no texture records\n";
  return files;
}

GltfReadResult readOwnObj(std::string_view text) {
  GltfReadResult result;
  GltfMesh& out = result.mesh;
  std::vector<std::array<float, 3>> normals;
  std::vector<Bits3> shown;  // each vertex's position as the file shows it
  std::size_t lineNumber = 0;
  // Records the current line number with the reason; ok is set only at the end.
  const auto refuse = [&](const std::string& why) {
    result.error = "line " + std::to_string(lineNumber) + ": " + why;
    return result;
  };
  std::string carried;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    // When several lines carry the rest comment, the last one wins; a trailing carriage return is
    // stripped.
    if (line.starts_with(kRestComment)) {
      carried = std::string(line.substr(std::string_view(kRestComment).size()));
      while (!carried.empty() && carried.back() == '\r') carried.pop_back();
      continue;
    }
    // Lines of any other kind, such as vt, usemtl and o, are skipped.
    const std::string_view kind = word(line);
    // Words after the third number are ignored. The raw bits of each v line are kept in shown for
    // matching.
    if (kind == "v" || kind == "vn") {
      std::array<float, 3> p;
      for (float& c : p)
        if (!floatOf(word(line), c)) return refuse("not three finite numbers");
      (kind == "v" ? out.positions : normals).push_back(editorFrame(p[0], p[1], p[2]));
      if (kind == "v") shown.push_back(bitsOf(p[0], p[1], p[2]));
      if (out.positions.size() > mesh::kMaxVertices || normals.size() > mesh::kMaxVertices)
        return refuse("more vertices than a game mesh can index (" + std::to_string(mesh::kMaxVertices) + ")");
    } else if (kind == "f") {
      std::vector<std::uint32_t> corners;
      // A corner such as 5/2/5 is read up to its first slash, so texture and normal numbers are
      // ignored.
      for (std::string_view w = word(line); !w.empty(); w = word(line)) {
        long index = 0;
        const auto [at, ec] = std::from_chars(w.data(), w.data() + w.size(), index);
        if (ec != std::errc() || (at != w.data() + w.size() && *at != '/')) return refuse("a face corner that is not a vertex number");
        // With 10 vertices read so far, -1 gives 10 and -10 gives 1.
        if (index < 0) index += static_cast<long>(out.positions.size()) + 1;  // counted back from the last vertex
        if (index < 1 || static_cast<std::size_t>(index) > out.positions.size()) return refuse("a face uses a vertex that is not there");
        corners.push_back(static_cast<std::uint32_t>(index - 1));
      }
      if (corners.size() < 3) return refuse("a face of fewer than three corners");
      // Fans from the first corner: the quad a b c d gives a c b, then a d c.
      for (std::size_t c = 1; c + 1 < corners.size(); ++c) {
        out.triangles.push_back({corners[0], corners[c + 1], corners[c]});  // the game's winding
        if (out.triangles.size() > 4 * mesh::kMaxVertices * 64) return refuse("too many faces");
      }
    }
  }
  if (out.triangles.empty()) return result.error = "the model has no triangles", result;
  // Normals are kept only when there is one per position, otherwise none.
  if (normals.size() == out.positions.size()) out.normals = std::move(normals);

  // With exceptions off, unparsable JSON gives a discarded value, which is not an object, so a bad
  // or absent comment ends up in the restProblem branch.
  const std::optional<std::vector<std::uint8_t>> json = decodeBase64(carried);
  const Json parsed = json ? Json::parse(json->begin(), json->end(), nullptr, false) : Json();
  if (!parsed.is_object() || !parsed.contains("rest") || !parsed.contains("textureTexts") || !parsed["textureTexts"].is_array()) {
    out.restProblem = "the comment is not the mesh's rest";
  } else {
    for (const Json& texts : parsed["textureTexts"]) {
      mesh::TextureInfo info;
      std::string* into[] = {&info.a, &info.b, &info.c, &info.d};
      // Entries that are not four-element arrays are skipped; an item that is not a string leaves
      // its text empty.
      if (!texts.is_array() || texts.size() != 4) continue;
      for (std::size_t k = 0; k < 4; ++k)
        if (texts[k].is_string()) *into[k] = latin1OfUtf8(texts[k].get<std::string>());
      out.textures.push_back(info);
    }
    std::string why;
    out.rest = restOfValue(valueOf(parsed["rest"]), why);
    if (!out.rest) out.restProblem = why;
    // Older exports have no positions: their vertices are taken in order.
    if (out.rest && parsed.contains(kVertexPositions)) {
      const std::optional<std::vector<Bits3>> exported = positionsOf(parsed[kVertexPositions]);
      if (exported && exported->size() == out.rest->vertexFields.size()) {
        out.vertexIds = vertexNumbersByPosition(shown, *exported);
      } else {
        out.rest.reset();
        out.restProblem = "the comment's vertex positions are not one per vertex of the mesh";
      }
    }
  }
  result.ok = true;
  return result;
}

}  // namespace zen::models
