/*
 * Converts game mesh files to standard models and back. meshToModels loads a mesh file, takes its
 * rest with restOfMesh and writes a .glb, an .obj and an .mtl that carry it. modelToMesh sends
 * .glb, .gltf and our own OBJ files to a helper process through runReader; there meshFileOfGltf
 * builds the mesh file and the answer comes back as a note plus the file. Every other format goes
 * through importModel and meshOfBuilder, with no rest. meshFileOfGltf uses a rest only after its
 * vertex numbers check out, and it drops an unfit rest with a note rather than failing.
 */
#include "models/exchange/model_conversion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include <fstream>

#include "core/limited_child.h"
#include "core/little_endian.h"
#include "core/whole_file.h"
#include "mesh/mesh_format.h"
#include "mesh/mesh_loader.h"
#include "mesh/mesh_writer.h"
#include "models/exchange/gltf_model.h"
#include "models/exchange/mesh_of_builder.h"
#include "models/exchange/model_import.h"
#include "models/exchange/obj_model.h"
#include "models/exchange/rest_matching.h"
#include "models/model_budget.h"

namespace zen::models {

namespace {

// The game value for a standard one: the file's own bits when the standard
// file shows them unchanged (`shown` gives what it showed), else the standard value.
Bits3 gameValue(const std::array<float, 3>& standard, const std::map<std::uint32_t, Bits3>& kept, std::int64_t id,
                std::array<float, 3> (*shown)(const Bits3&)) {
  // The shown value is mapped back to the game's frame before the comparison, so `standard` is in
  // that frame too. A vertex with no number, or with no kept bits, takes the standard value's
  // bits.
  const Bits3 bits = bitsOf(standard[0], standard[1], standard[2]);
  if (id < 0) return bits;
  const auto it = kept.find(static_cast<std::uint32_t>(id));
  if (it == kept.end()) return bits;
  const auto s = shown(it->second);
  const auto back = editorFrame(s[0], s[1], s[2]);
  // E.g. a kept NaN position shows as the origin: if the import still holds what was shown, the
  // NaN bits come back, and if the vertex was moved, the new value is used.
  return bitsOf(back[0], back[1], back[2]) == bits ? it->second : bits;
}

template <typename Number>
bool allZero(const std::vector<Number>& fields) {
  // An empty vector counts as all zero, so no note is made about fields the export never had.
  return std::all_of(fields.begin(), fields.end(), [](Number f) { return f == 0; });
}

// What the user is told when `lost` of the `count` vertices or triangles of
// `fileName` are known as none of the export's.
std::string lostFields(std::size_t lost, std::size_t count, const std::string& things, const std::string& thing,
                       const std::string& fileName) {
  // E.g. 1 of 12 triangles gives "1 of the 12 triangles of a.glb matches no exported triangle: its
  // fourth field is 0".
  return std::to_string(lost) + " of the " + std::to_string(count) + " " + things + " of " + fileName +
         (lost == 1 ? " matches no exported " + thing + ": its fourth field is 0"
                    : " match no exported " + thing + ": their fourth fields are 0");
}

// The fourth field of each triangle of `g`, whose vertices have the numbers
// `ids` (-1: none): that of the exported triangle on the same corners, or in
// an older export, whose rest has no corners, that of the triangle at the
// same place while their count is unchanged.
template <typename AddNote>
std::vector<std::int16_t> polygonFieldsOf(const GltfMesh& g, const std::vector<std::int64_t>& ids, const MeshRest& rest,
                                          const std::string& fileName, const AddNote& addNote) {
  // Without corners, the fields are taken in order only while the triangle count is unchanged;
  // otherwise every field becomes 0, and all triangles are reported lost when any exported field
  // was nonzero.
  if (!rest.polygonCorners) {
    if (g.triangles.size() == rest.polygonFields.size()) return rest.polygonFields;
    if (!allZero(rest.polygonFields))
      addNote(lostFields(g.triangles.size(), g.triangles.size(), "triangles", "triangle", fileName));
    return std::vector<std::int16_t>(g.triangles.size(), 0);
  }
  std::vector<std::array<std::int64_t, 3>> corners;
  corners.reserve(g.triangles.size());
  // Corners are given by vertex number (-1 for a vertex with none), so the match follows the
  // export's numbering wherever an editor moved the vertices or triangles.
  for (const auto& t : g.triangles) corners.push_back({ids[t[0]], ids[t[1]], ids[t[2]]});
  PolygonFields matched = polygonFieldsByCorners(corners, *rest.polygonCorners, rest.polygonFields);
  if (matched.unmatched > 0 && !allZero(rest.polygonFields))
    addNote(lostFields(matched.unmatched, g.triangles.size(), "triangles", "triangle", fileName));
  return std::move(matched.fields);
}

// The game mesh file for what a glTF file shows, with the rest it carries
// when that rest fits; `note` says what the user should know.
std::vector<std::uint8_t> meshFileOfGltf(GltfMesh& g, mesh::MeshKind kind, const std::string& fileName, std::string& note) {
  std::optional<MeshRest>& rest = g.rest;
  // Notes are joined with "; " into one message for the user.
  const auto addNote = [&](const std::string& text) { note += (note.empty() ? "" : "; ") + text; };
  const auto refuse = [&](const std::string& why) {
    addNote("the extras of " + fileName + " do not fit its mesh (" + why + "): the mesh is built from the standard data alone");
    // Once the rest is reset, everything below builds from the standard data alone.
    rest.reset();
  };
  // A rest that the reader could not parse is refused before any other check.
  if (!g.restProblem.empty()) refuse(g.restProblem);
  const std::size_t count = g.positions.size();
  std::vector<std::int64_t> ids = g.vertexIds;
  if (rest) {
    const std::size_t n = rest->vertexFields.size();
    if (ids.empty() && count == n)  // an editor that dropped the numbers but kept the vertices
      for (std::size_t k = 0; k < count; ++k) ids.push_back(static_cast<std::int64_t>(k));
    // Each number must name one of the rest's vertices and appear only once; the first fault
    // refuses the rest and ends the check.
    std::vector<bool> seen(n, false);
    for (std::int64_t id : ids) {
      if (id < 0) continue;
      if (static_cast<std::size_t>(id) >= n) {
        refuse("_VERTEX_ID " + std::to_string(id) + " is beyond its " + std::to_string(n) + " vertices");
        break;
      }
      if (seen[static_cast<std::size_t>(id)]) {
        refuse("_VERTEX_ID " + std::to_string(id) + " is repeated");
        break;
      }
      seen[static_cast<std::size_t>(id)] = true;
    }
    // ids can still be empty here only when the vertex count differs from the rest's, or when both
    // are 0; then no vertex can be matched, so the rest goes.
    if (rest && ids.empty()) refuse("the vertices changed and carry no _VERTEX_ID");
  }
  // Without a rest, every vertex is unnumbered.
  if (!rest) ids.assign(count, -1);
  if (rest) {
    // Vertices without a number get 0 as their fourth field; the user is told only when the export
    // had some nonzero field.
    const std::size_t unnumbered = static_cast<std::size_t>(std::count(ids.begin(), ids.end(), std::int64_t{-1}));
    if (unnumbered > 0 && !allZero(rest->vertexFields))
      addNote(lostFields(unnumbered, count, "vertices", "vertex", fileName));
  }

  // Vertices in the order of their numbers; those without one after them, in the file's order.
  std::vector<std::size_t> order(count);
  for (std::size_t k = 0; k < count; ++k) order[k] = k;
  if (rest) {
    // Unnumbered vertices get keys from kMaxVertices up, past every valid number and in file
    // order, so all keys differ. E.g. ids {2, -1, 0} give the order 2, 0, 1.
    const auto key = [&](std::size_t k) { return ids[k] >= 0 ? ids[k] : static_cast<std::int64_t>(mesh::kMaxVertices + k); };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  }
  std::vector<std::size_t> place(count);
  mesh::Mesh model;
  model.kind = kind;
  const auto floats = [](const Bits3& b) { return std::array<float, 3>{std::bit_cast<float>(b[0]), std::bit_cast<float>(b[1]), std::bit_cast<float>(b[2])}; };
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t k = order[j];
    // place maps a file vertex to its game number, which the triangles' corners use below.
    place[k] = j;
    const std::int64_t id = ids[k];
    const auto p = floats(rest ? gameValue(g.positions[k], rest->positions, id, shownPosition) : bitsOf(g.positions[k][0], g.positions[k][1], g.positions[k][2]));
    // The fourth field comes from the rest by the vertex's number; an unnumbered vertex gets 0.
    model.vertices.push_back({p[0], p[1], p[2], rest && id >= 0 ? rest->vertexFields[static_cast<std::size_t>(id)] : 0});
    if (!g.normals.empty()) {
      const auto n = floats(rest ? gameValue(g.normals[k], rest->normals, id, shownNormal) : bitsOf(g.normals[k][0], g.normals[k][1], g.normals[k][2]));
      model.normals.push_back({n[0], n[1], n[2]});
    }
  }
  const std::vector<std::int16_t> polygonFields = rest ? polygonFieldsOf(g, ids, *rest, fileName, addNote) : std::vector<std::int16_t>{};
  for (std::size_t t = 0; t < g.triangles.size(); ++t) {
    mesh::Polygon polygon;
    // Corners are renumbered through place and narrowed to int16; the triangles keep the file's
    // order.
    for (int c = 0; c < 3; ++c) polygon.index[c] = static_cast<std::int16_t>(place[g.triangles[t][c]]);
    polygon.extra = t < polygonFields.size() ? polygonFields[t] : 0;
    model.polygons.push_back(polygon);
  }
  // A whole normal block from the rest replaces the per-vertex normals; a file without normals
  // gets smooth ones from the new vertices and triangles.
  if (rest && rest->normalBlock)
    model.normals = *rest->normalBlock;
  else if (g.normals.empty())
    model.normals = smoothNormals(model.vertices, model.polygons);
  model.textures = g.textures;
  // Without a rest, the writer's own headers and zero fields stand for everything the standard
  // data do not carry.
  if (!rest) return mesh::writeMesh(model);

  model.shortTriples = rest->shortTriples;
  model.gap1 = rest->gap1;
  model.longTriples = rest->longTriples;
  model.gap2 = rest->gap2;
  model.records24 = rest->records24;
  // Texture records are matched by position; records beyond the rest's keep the lead and tail the
  // reader gave them.
  for (std::size_t i = 0; i < model.textures.size() && i < rest->textures.size(); ++i) {
    model.textures[i].lead = rest->textures[i].lead;
    model.textures[i].tail = rest->textures[i].tail;
  }
  // meshFileWithRest then keeps the writer's headers instead of the rest's head.
  if (kind != rest->kind()) addNote("the mesh was exported as the other kind: its headers are written anew");
  return meshFileWithRest(model, *rest);
}

// Whether the OBJ file at `path` is one of ours that kept the mesh's rest:
// whether a line starts with kRestComment. Read in pieces, however long its lines.
bool isOwnObj(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string_view prefix(kRestComment);
  // A mismatch sets npos until the next newline, so the prefix counts only at the start of a line.
  // The state carries across 64 KiB pieces, so a line split between two reads is still matched.
  std::size_t matched = 0;  // characters of the prefix the current line starts with; npos: it does not
  char piece[1 << 16];
  // The last read fails at end of file but may still have read some bytes, which gcount gives; a
  // file that cannot be opened reads nothing and gives false.
  while (in.read(piece, sizeof piece) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      const char c = piece[i];
      if (c == '\n') {
        matched = 0;
      } else if (matched != std::string_view::npos) {
        matched = c == prefix[matched] ? matched + 1 : std::string_view::npos;
        if (matched == prefix.size()) return true;
      }
    }
  }
  return false;
}

// Runs in the helper process: reads a glTF file with tinygltf, or an OBJ file of ours.
bool readStandardModel(const std::filesystem::path& path, bool obj, mesh::MeshKind kind,
                       std::vector<std::uint8_t>& answer, std::string& error) {
  std::vector<std::uint8_t> bytes;
  // The file is read within kMaxModelFileSize, and the helper's memory limit grows in proportion
  // to the file's size before parsing.
  if (!core::readFileLimited(path, kMaxModelFileSize, bytes, error)) return false;
  core::growChildMemory(models::kMemoryPerFileByte * bytes.size());
  // OBJ bytes are read as text; a glTF file also gets the file's folder.
  GltfReadResult read = obj ? readOwnObj({reinterpret_cast<const char*>(bytes.data()), bytes.size()})
                            : readGltf(bytes, path.parent_path());
  if (!read.ok) {
    error = "the model reader refused the file: " + read.error;
    return false;
  }
  std::string note;
  const std::vector<std::uint8_t> file = meshFileOfGltf(read.mesh, kind, path.filename().string(), note);
  // The answer: the note's length (4 bytes), the note, the mesh file.
  answer.clear();
  // modelToMesh takes this answer apart: the note's length as a 32-bit little-endian word, then
  // the note, then the mesh file.
  core::putU32le(answer, static_cast<std::uint32_t>(note.size()));
  answer.insert(answer.end(), note.begin(), note.end());
  answer.insert(answer.end(), file.begin(), file.end());
  return true;
}

}  // namespace

std::vector<std::uint8_t> meshFileOfStandard(GltfMesh& standard, mesh::MeshKind kind, const std::string& fileName,
                                             std::string& note) {
  return meshFileOfGltf(standard, kind, fileName, note);
}

core::Conversion modelsOfMesh(const mesh::Mesh& model, const MeshRest& rest, const std::string& baseName,
                        const PictureLookup& pictureOf) {
  const std::size_t vertexCount = model.vertices.size();
  // Every corner must name a vertex before the writers index the vertex array with it.
  for (std::size_t k = 0; k < model.polygons.size(); ++k)
    for (std::int16_t index : model.polygons[k].index)
      if (index < 0 || static_cast<std::size_t>(index) >= vertexCount)
        return core::Conversion::failed("triangle " + std::to_string(k) + " uses vertex " + std::to_string(index) + " of " +
                                  std::to_string(vertexCount));
  if (vertexCount == 0 || model.polygons.empty()) return core::Conversion::failed("the mesh has no triangles");

  std::vector<std::string> pictures;
  for (const mesh::TextureInfo& t : model.textures) {
    std::string picture;
    // A picture is looked up for each non-empty text from a to d in turn, until one lookup returns
    // a non-empty name.
    for (const std::string* text : {&t.a, &t.b, &t.c, &t.d})
      if (picture.empty() && pictureOf && !text->empty()) picture = pictureOf(*text);
    pictures.push_back(picture);
  }
  const ObjFiles obj = writeObj(model, rest, pictures, baseName);
  return core::Conversion::succeeded({{".glb", writeGlb(model, rest, pictures, baseName)},
                                {".obj", {obj.obj.begin(), obj.obj.end()}},
                                {".mtl", {obj.mtl.begin(), obj.mtl.end()}}});
}

core::Conversion meshToModels(std::span<const std::uint8_t> file, const std::string& baseName, const PictureLookup& pictureOf) {
  const mesh::MeshHeaders headers = mesh::readMeshHeaders(file);
  // Header problems stop the conversion before the body is read.
  if (const std::string problem = mesh::meshHeadersProblem(headers); !problem.empty()) return core::Conversion::failed(problem);
  mesh::MeshBody body = mesh::loadMeshBody(file, headers);
  if (!body.loaded) return core::Conversion::failed(body.failure.empty() ? "the mesh cannot be read" : body.failure);
  // The rest is taken from the file and its loaded body together and passed to both writers.
  return modelsOfMesh(body.mesh, restOfMesh(file, headers, body.mesh), baseName, pictureOf);
}

core::Conversion modelToMesh(const std::filesystem::path& path, mesh::MeshKind kind) {
  std::error_code ec;
  // Existence, file type and size are checked first, so the user gets a plain message before any
  // reader starts.
  if (!std::filesystem::is_regular_file(path, ec))
    return core::Conversion::failed(std::filesystem::exists(path, ec) ? "not a file" : "the file does not exist");
  if (std::filesystem::file_size(path, ec) > kMaxModelFileSize)
    return core::Conversion::failed("the file is larger than " + std::to_string(kMaxModelFileSize) + " bytes");
  std::string extension = path.extension().string();
  // The extension is compared in lower case, so .GLB and .Obj count as well.
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string error;

  // Every other file is read as the viewer reads it, and its builder made a game mesh.
  if (extension != ".glb" && extension != ".gltf" && !(extension == ".obj" && isOwnObj(path))) {
    MeshBuilder builder;
    if (!importModel(path, builder, &error)) return core::Conversion::failed(error);
    MeshOfBuilder made = meshOfBuilder(builder, kind);
    if (!made.error.empty()) return core::Conversion::failed(made.error);
    return core::Conversion::succeeded({{"", mesh::writeMesh(made.mesh)}});
  }

  std::vector<std::uint8_t> answer;
  // readStandardModel runs in the helper process through runReader; only its answer bytes come
  // back.
  if (!runReader([&](std::vector<std::uint8_t>& out, std::string& why) {
        return readStandardModel(path, extension == ".obj", kind, out, why);
      }, answer, &error))
    return core::Conversion::failed(error);
  // The answer is checked before it is split: fewer than 4 bytes, or a note length beyond what
  // follows, counts as damaged. E.g. 10 bytes with note length 7 leave 6 bytes after the length
  // field, so it is refused.
  const std::size_t noteSize = answer.size() >= 4 ? core::readU32le(answer.data()) : 0;
  if (answer.size() < 4 || noteSize > answer.size() - 4) return core::Conversion::failed("the model reader gave a damaged answer");
  std::string note(answer.begin() + 4, answer.begin() + 4 + static_cast<std::ptrdiff_t>(noteSize));
  // Everything after the note is the mesh file, passed on with the note as the conversion's
  // message.
  return core::Conversion::succeeded({{"", std::vector<std::uint8_t>(answer.begin() + 4 + static_cast<std::ptrdiff_t>(noteSize), answer.end())}},
                                     std::move(note));
}

}  // namespace zen::models
