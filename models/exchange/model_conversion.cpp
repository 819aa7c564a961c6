#include "models/exchange/model_conversion.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>

#include <fstream>

#include "core/limited_child.h"
#include "core/little_endian.h"
#include "core/whole_file.h"
#include "models/model_budget.h"
#include "models/exchange/model_files.h"
#include "models/exchange/obj_numbers.h"
#include "mesh/mesh_format.h"
#include "mesh/mesh_loader.h"
#include "models/exchange/model_import.h"
#include "mesh/mesh_writer.h"
#include "models/exchange/gltf_model.h"
#include "models/exchange/obj_model.h"

namespace zen::models {

namespace {

// The material of a mesh without texture records, left out again on import
// (as is Assimp's own default material).
constexpr char kNoTextureMaterial[] = "default";

// ---- Reading in a helper process ----

// Limits of the helper process that reads a model: CPU and wall-clock
// seconds, memory that starts at the reader's base and grows with the bytes
// of every file read up to a ceiling, and the largest answer.
constexpr core::ChildLimits kReaderLimits{60, 120, models::kReaderBaseMemory, std::uint64_t{1} << 30,
                                          std::size_t{256} << 20};

// Gathers the triangles of every node's meshes, each placed by the matrices
// down the hierarchy, back in the game's frame.
class SceneGatherer {
 public:
  // `fileBytes`, the size of the files read, bounds the triangles the model
  // may claim (nodes that use one mesh many times count each time).
  SceneGatherer(const aiScene& scene, mesh::Mesh& out, std::uint64_t fileBytes)
      : m_scene(scene), m_out(out), m_fileBytes(fileBytes) {}

  bool gather(aiNode* node, const aiMatrix4x4& parent, std::string& error) {
    if (++m_nodes > kMaxNodes) {
      error = "the model has more than " + std::to_string(kMaxNodes) + " nodes";
      return false;
    }
    const aiMatrix4x4 place = parent * node->mTransformation;
    aiMatrix3x3 turn(place);
    turn.Inverse().Transpose();  // normals turn with the inverse transpose
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
      const aiMesh& m = *m_scene.mMeshes[node->mMeshes[i]];
      if (!(m.mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;
      const std::size_t base = m_out.vertices.size();
      if (base + m.mNumVertices > mesh::kMaxVertices) {
        error = "the model has at least " + std::to_string(base + m.mNumVertices) + " vertices; a game mesh can index at most " +
                std::to_string(mesh::kMaxVertices);
        return false;
      }
      if (std::string over = models::overBudget(m_out.polygons.size() + std::uint64_t{m.mNumFaces},
                                                   base + m.mNumVertices, m_fileBytes);
          !over.empty()) {
        error = std::move(over);
        return false;
      }
      const bool moved = !place.IsIdentity();
      for (unsigned v = 0; v < m.mNumVertices; ++v) {
        const aiVector3D p = moved ? place * m.mVertices[v] : m.mVertices[v];
        aiVector3D n = m.mNormals ? m.mNormals[v] : aiVector3D();
        if (moved && n.SquareLength() > 0) (n = turn * n).Normalize();
        // The editors' frame back to the game's.
        const auto gp = editorFrame(p.x, p.y, p.z), gn = editorFrame(n.x, n.y, n.z);
        m_out.vertices.push_back({gp[0], gp[1], gp[2], 0});
        m_out.normals.push_back({gn[0], gn[1], gn[2]});
      }
      for (unsigned f = 0; f < m.mNumFaces; ++f) {
        const aiFace& face = m.mFaces[f];
        if (face.mNumIndices != 3) continue;
        mesh::Polygon polygon;
        for (int c = 0; c < 3; ++c) polygon.index[c] = static_cast<std::int16_t>(base + face.mIndices[c]);
        std::swap(polygon.index[1], polygon.index[2]);  // the editors' winding back to the game's
        m_out.polygons.push_back(polygon);
      }
    }
    for (unsigned i = 0; i < node->mNumChildren; ++i)
      if (!gather(node->mChildren[i], place, error)) return false;
    return true;
  }

 private:
  static constexpr std::size_t kMaxNodes = 1u << 20;
  const aiScene& m_scene;
  mesh::Mesh& m_out;
  std::uint64_t m_fileBytes;
  std::size_t m_nodes = 0;
};

// Builds the game mesh from the scene of the model reader.
bool meshOfScene(const aiScene& scene, mesh::MeshKind kind, mesh::Mesh& out, std::string& error,
                 std::uint64_t fileBytes) {
  out = {};
  out.kind = kind;
  SceneGatherer gatherer(scene, out, fileBytes);
  if (!scene.mRootNode || !gatherer.gather(scene.mRootNode, aiMatrix4x4(), error)) return false;
  if (out.polygons.empty()) {
    error = "the model has no triangles";
    return false;
  }
  // One texture record per material: its name, and its diffuse picture.
  for (unsigned i = 0; i < scene.mNumMaterials; ++i) {
    const aiMaterial& material = *scene.mMaterials[i];
    aiString name, texture;
    material.Get(AI_MATKEY_NAME, name);
    const bool hasTexture = material.GetTexture(aiTextureType_DIFFUSE, 0, &texture) == aiReturn_SUCCESS;
    const std::string text = name.C_Str();
    if (!hasTexture && (text == kNoTextureMaterial || text == AI_DEFAULT_MATERIAL_NAME || text.empty())) continue;
    mesh::TextureInfo info;
    info.a = latin1OfUtf8(text);
    if (hasTexture) info.b = latin1OfUtf8(texture.C_Str());
    out.textures.push_back(info);
  }
  return true;
}

// The normal of every vertex: the average of the faces around it (a face's
// outward side, in the game's frame and winding, is (b - a) x (c - a)).
std::vector<mesh::Normal> smoothNormals(const std::vector<mesh::Vertex>& vertices, const std::vector<mesh::Polygon>& polygons) {
  std::vector<std::array<double, 3>> sum(vertices.size(), {0, 0, 0});
  for (const mesh::Polygon& p : polygons) {
    const mesh::Vertex &a = vertices[p.index[0]], &b = vertices[p.index[1]], &c = vertices[p.index[2]];
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const std::array<double, 3> n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
    for (std::int16_t i : p.index)
      for (int k = 0; k < 3; ++k) sum[i][k] += n[k];
  }
  std::vector<mesh::Normal> normals;
  for (const auto& n : sum) {
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    normals.push_back(length > 0 ? mesh::Normal{float(n[0] / length), float(n[1] / length), float(n[2] / length)} : mesh::Normal{});
  }
  return normals;
}

// The game value for a standard one: the file's own bits when the standard
// file shows them unchanged (`shown` gives what it showed), else the standard value.
Bits3 gameValue(const std::array<float, 3>& standard, const std::map<std::uint32_t, Bits3>& kept, std::int64_t id,
                std::array<float, 3> (*shown)(const Bits3&)) {
  const Bits3 bits = bitsOf(standard[0], standard[1], standard[2]);
  if (id < 0) return bits;
  const auto it = kept.find(static_cast<std::uint32_t>(id));
  if (it == kept.end()) return bits;
  const auto s = shown(it->second);
  const auto back = editorFrame(s[0], s[1], s[2]);
  return bitsOf(back[0], back[1], back[2]) == bits ? it->second : bits;
}

// The game mesh file for what a glTF file shows, with the rest it carries
// when that rest fits; `note` says what the user should know.
std::vector<std::uint8_t> meshFileOfGltf(GltfMesh& g, mesh::MeshKind kind, const std::string& fileName, std::string& note) {
  std::optional<MeshRest>& rest = g.rest;
  const auto refuse = [&](const std::string& why) {
    note = "the extras of " + fileName + " do not fit its mesh (" + why + "): the mesh is built from the standard data alone";
    rest.reset();
  };
  if (!g.restProblem.empty()) refuse(g.restProblem);
  const std::size_t count = g.positions.size();
  std::vector<std::int64_t> ids = g.vertexIds;
  if (rest) {
    const std::size_t n = rest->vertexFields.size();
    if (ids.empty() && count == n)  // an editor that dropped the numbers but kept the vertices
      for (std::size_t k = 0; k < count; ++k) ids.push_back(static_cast<std::int64_t>(k));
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
    if (rest && ids.empty()) refuse("the vertices changed and carry no _VERTEX_ID");
  }
  if (!rest) ids.assign(count, -1);

  // Vertices in the order of their numbers; those without one after them, in the file's order.
  std::vector<std::size_t> order(count);
  for (std::size_t k = 0; k < count; ++k) order[k] = k;
  if (rest) {
    const auto key = [&](std::size_t k) { return ids[k] >= 0 ? ids[k] : static_cast<std::int64_t>(mesh::kMaxVertices + k); };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  }
  std::vector<std::size_t> place(count);
  mesh::Mesh model;
  model.kind = kind;
  const auto floats = [](const Bits3& b) { return std::array<float, 3>{std::bit_cast<float>(b[0]), std::bit_cast<float>(b[1]), std::bit_cast<float>(b[2])}; };
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t k = order[j];
    place[k] = j;
    const std::int64_t id = ids[k];
    const auto p = floats(rest ? gameValue(g.positions[k], rest->positions, id, shownPosition) : bitsOf(g.positions[k][0], g.positions[k][1], g.positions[k][2]));
    model.vertices.push_back({p[0], p[1], p[2], rest && id >= 0 ? rest->vertexFields[static_cast<std::size_t>(id)] : 0});
    if (!g.normals.empty()) {
      const auto n = floats(rest ? gameValue(g.normals[k], rest->normals, id, shownNormal) : bitsOf(g.normals[k][0], g.normals[k][1], g.normals[k][2]));
      model.normals.push_back({n[0], n[1], n[2]});
    }
  }
  const bool samePolygons = rest && g.triangles.size() == rest->polygonFields.size();
  for (std::size_t t = 0; t < g.triangles.size(); ++t) {
    mesh::Polygon polygon;
    for (int c = 0; c < 3; ++c) polygon.index[c] = static_cast<std::int16_t>(place[g.triangles[t][c]]);
    polygon.extra = samePolygons ? rest->polygonFields[t] : 0;
    model.polygons.push_back(polygon);
  }
  if (rest && rest->normalBlock)
    model.normals = *rest->normalBlock;
  else if (g.normals.empty())
    model.normals = smoothNormals(model.vertices, model.polygons);
  model.textures = g.textures;
  if (!rest) return mesh::writeMesh(model);

  model.shortTriples = rest->shortTriples;
  model.gap1 = rest->gap1;
  model.longTriples = rest->longTriples;
  model.gap2 = rest->gap2;
  model.records24 = rest->records24;
  for (std::size_t i = 0; i < model.textures.size() && i < rest->textures.size(); ++i) {
    model.textures[i].lead = rest->textures[i].lead;
    model.textures[i].tail = rest->textures[i].tail;
  }
  if (kind != rest->kind()) note = "the mesh was exported as the other kind: its headers are written anew";
  return meshFileWithRest(model, *rest);
}

// Whether the OBJ file at `path` is one of ours that kept the mesh's rest.
bool isOwnObj(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string_view prefix(kRestComment);
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(prefix)) return true;
  return false;
}

// Runs in the helper process: reads a glTF file with tinygltf, or an OBJ file of ours.
bool readStandardModel(const std::filesystem::path& path, bool obj, mesh::MeshKind kind,
                       std::vector<std::uint8_t>& answer, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!core::readFileLimited(path, kMaxModelFileSize, bytes, error)) return false;
  core::growChildMemory(models::kMemoryPerFileByte * bytes.size());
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
  core::putU32le(answer, static_cast<std::uint32_t>(note.size()));
  answer.insert(answer.end(), note.begin(), note.end());
  answer.insert(answer.end(), file.begin(), file.end());
  return true;
}

// Runs in the helper process: reads the model and answers with the game
// mesh file, or says why not.
bool readModel(const std::filesystem::path& path, mesh::MeshKind kind, std::vector<std::uint8_t>& answer,
               std::string& error) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
  if (extension == ".glb" || extension == ".gltf" || (extension == ".obj" && isOwnObj(path)))
    return readStandardModel(path, extension == ".obj", kind, answer, error);
  if (extension == ".obj") {
    std::ifstream obj(path, std::ios::binary);
    if (std::string problem = models::nonFiniteObjNumber(obj); !problem.empty()) {
      error = "the model reader refused the file: " + problem;
      return false;
    }
  }
  // The library opens the file, and every file it names, through ModelFiles.
  Assimp::Importer importer;
  auto* files = new models::ModelFiles(
      [](std::uint64_t size) { core::growChildMemory(models::kMemoryPerFileByte * size); });
  importer.SetIOHandler(files);  // the importer owns it
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
  unsigned flags = aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_SortByPType | aiProcess_ValidateDataStructure;
  // Formats that give every face corner its own vertex are joined again.
  flags |= aiProcess_JoinIdenticalVertices;
  const aiScene* scene = importer.ReadFile(path.string(), flags);
  if (!scene) {
    // The library turns its own failures, running out of memory included, into its error text.
    const std::string why = importer.GetErrorString();
    if (why.find("bad_alloc") != std::string::npos) throw std::bad_alloc();
    error = "the model reader refused the file: " + why;
    return false;
  }
  mesh::Mesh model;
  if (!meshOfScene(*scene, kind, model, error, files->bytesOpened())) return false;
  answer.assign(4, 0);  // no note
  const std::vector<std::uint8_t> file = mesh::writeMesh(model);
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
  for (std::size_t k = 0; k < model.polygons.size(); ++k)
    for (std::int16_t index : model.polygons[k].index)
      if (index < 0 || static_cast<std::size_t>(index) >= vertexCount)
        return core::Conversion::failed("triangle " + std::to_string(k) + " uses vertex " + std::to_string(index) + " of " +
                                  std::to_string(vertexCount));
  if (vertexCount == 0 || model.polygons.empty()) return core::Conversion::failed("the mesh has no triangles");

  std::vector<std::string> pictures;
  for (const mesh::TextureInfo& t : model.textures) {
    std::string picture;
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
  if (const std::string problem = mesh::meshHeadersProblem(headers); !problem.empty()) return core::Conversion::failed(problem);
  mesh::MeshBody body = mesh::loadMeshBody(file, headers);
  if (!body.loaded) return core::Conversion::failed(body.failure.empty() ? "the mesh cannot be read" : body.failure);
  return modelsOfMesh(body.mesh, restOfMesh(file, headers, body.mesh), baseName, pictureOf);
}

core::Conversion modelToMesh(const std::filesystem::path& path, mesh::MeshKind kind) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    return core::Conversion::failed(std::filesystem::exists(path, ec) ? "not a file" : "the file does not exist");
  if (std::filesystem::file_size(path, ec) > kMaxModelFileSize)
    return core::Conversion::failed("the file is larger than " + std::to_string(kMaxModelFileSize) + " bytes");

  core::ChildResult read = core::runInLimitedChild(
      [&](std::vector<std::uint8_t>& answer, std::string& error) { return readModel(path, kind, answer, error); },
      kReaderLimits);
  if (read.outcome != core::ChildOutcome::Answered)
    return core::Conversion::failed(core::modelReaderFailureText(read, "the model is too large for a game mesh"));
  const std::size_t noteSize = read.answer.size() >= 4 ? core::readU32le(read.answer.data()) : 0;
  if (read.answer.size() < 4 || noteSize > read.answer.size() - 4) return core::Conversion::failed("the model reader gave a damaged answer");
  std::string note(read.answer.begin() + 4, read.answer.begin() + 4 + static_cast<std::ptrdiff_t>(noteSize));
  return core::Conversion::succeeded({{"", std::vector<std::uint8_t>(read.answer.begin() + 4 + static_cast<std::ptrdiff_t>(noteSize), read.answer.end())}},
                               std::move(note));
}

}  // namespace zen::models
