#include "tools/zenconv/model_conversion.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>

#include <fstream>

#include "core/limited_child.h"
#include "modelread/model_budget.h"
#include "modelread/model_files.h"
#include "modelread/obj_numbers.h"
#include "mesh/mesh_loader.h"
#include "mesh/mesh_writer.h"
#include "modelexport/assimp_export.h"

namespace zen::zenconv {

namespace {

// The material of a mesh without texture records, left out again on import
// (as is Assimp's own default material).
constexpr char kNoTextureMaterial[] = "default";
constexpr char kNameSeparator = '|';
// The name of the node carrying texture record N: the prefix, N, ": ", then
// the four texts separated by "|".
const std::string kTextureNodePrefix = "texture record ";

std::string materialName(const mesh::TextureInfo& texture) {
  if (texture.c.empty() && texture.d.empty()) return texture.a;
  return texture.a + kNameSeparator + texture.c + kNameSeparator + texture.d;
}

// The glTF exporter always joins vertices that are nearly equal in position
// and normal (within a tolerance of its own, and looking at the first set of
// texture coordinates only), but a mesh may hold such twins on purpose (the
// fixture's character does), and the round trip must give back the same
// vertex list. The game's mesh has no texture coordinates of its own, so the
// first set carries each vertex's number (u = number, v = 0), which keeps
// every vertex apart; import reads no texture coordinates.
void keepVerticesApart(aiMesh& m) {
  m.mNumUVComponents[0] = 2;
  m.mTextureCoords[0] = new aiVector3D[m.mNumVertices];
  for (unsigned i = 0; i < m.mNumVertices; ++i) m.mTextureCoords[0][i] = aiVector3D(float(i), 0, 0);
}

// The scene of one mesh; it owns everything it points to.
std::unique_ptr<aiScene> sceneOf(const mesh::Mesh& model, std::string& error) {
  const std::size_t vertexCount = model.vertices.size();
  for (std::size_t k = 0; k < model.polygons.size(); ++k)
    for (std::int16_t index : model.polygons[k].index)
      if (index < 0 || static_cast<std::size_t>(index) >= vertexCount) {
        error = "triangle " + std::to_string(k) + " uses vertex " + std::to_string(index) + " of " +
                std::to_string(vertexCount);
        return nullptr;
      }
  if (vertexCount == 0 || model.polygons.empty()) {
    error = "the mesh has no triangles";
    return nullptr;
  }

  auto scene = std::make_unique<aiScene>();
  scene->mRootNode = new aiNode("mesh");
  scene->mRootNode->mNumMeshes = 1;
  scene->mRootNode->mMeshes = new unsigned[1]{0};
  // Every texture record as an empty child node too: glTF keeps only the
  // materials a mesh uses, and the mesh uses one.
  if (!model.textures.empty()) {
    scene->mRootNode->mNumChildren = static_cast<unsigned>(model.textures.size());
    scene->mRootNode->mChildren = new aiNode*[model.textures.size()];
    for (std::size_t i = 0; i < model.textures.size(); ++i) {
      const mesh::TextureInfo& t = model.textures[i];
      scene->mRootNode->mChildren[i] = new aiNode(kTextureNodePrefix + std::to_string(i) + ": " + t.a + kNameSeparator +
                                                  t.b + kNameSeparator + t.c + kNameSeparator + t.d);
      scene->mRootNode->mChildren[i]->mParent = scene->mRootNode;
    }
  }
  scene->mNumMeshes = 1;
  scene->mMeshes = new aiMesh*[1]{new aiMesh};
  aiMesh& m = *scene->mMeshes[0];
  m.mName = "mesh";
  m.mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  m.mNumVertices = static_cast<unsigned>(vertexCount);
  m.mVertices = new aiVector3D[vertexCount];
  for (std::size_t i = 0; i < vertexCount; ++i)
    m.mVertices[i] = {model.vertices[i].x, model.vertices[i].y, model.vertices[i].z};
  // Normals belong to vertices one by one; a list of another length has no such meaning.
  if (model.normals.size() == vertexCount) {
    m.mNormals = new aiVector3D[vertexCount];
    for (std::size_t i = 0; i < vertexCount; ++i)
      m.mNormals[i] = {model.normals[i].x, model.normals[i].y, model.normals[i].z};
  }
  keepVerticesApart(m);
  m.mNumFaces = static_cast<unsigned>(model.polygons.size());
  m.mFaces = new aiFace[m.mNumFaces];
  for (std::size_t k = 0; k < model.polygons.size(); ++k) {
    aiFace& face = m.mFaces[k];
    face.mNumIndices = 3;
    face.mIndices = new unsigned[3];
    for (int c = 0; c < 3; ++c) face.mIndices[c] = static_cast<unsigned>(model.polygons[k].index[c]);
  }

  const std::size_t materialCount = std::max<std::size_t>(1, model.textures.size());
  scene->mNumMaterials = static_cast<unsigned>(materialCount);
  scene->mMaterials = new aiMaterial*[materialCount];
  for (std::size_t i = 0; i < materialCount; ++i) {
    auto* material = new aiMaterial;
    scene->mMaterials[i] = material;
    const aiString name(model.textures.empty() ? kNoTextureMaterial : materialName(model.textures[i]));
    material->AddProperty(&name, AI_MATKEY_NAME);
    if (i < model.textures.size() && !model.textures[i].b.empty()) {
      const aiString texture(model.textures[i].b);
      material->AddProperty(&texture, AI_MATKEY_TEXTURE_DIFFUSE(0));
    }
  }
  m.mMaterialIndex = 0;
  return scene;
}

// ---- Reading in a helper process ----

// Limits of the helper process that reads a model: CPU and wall-clock
// seconds, memory that starts at the reader's base and grows with the bytes
// of every file read up to a ceiling, and the largest answer.
constexpr core::ChildLimits kReaderLimits{60, 120, modelread::kReaderBaseMemory, std::uint64_t{1} << 30,
                                          std::size_t{256} << 20};

std::pair<std::string, std::string> splitName(const std::string& name) {
  // "a|c|d" carries the third and fourth texts; a plain name is the first text alone.
  const std::size_t first = name.find(kNameSeparator);
  if (first == std::string::npos) return {name, {}};
  return {name.substr(0, first), name.substr(first + 1)};
}

// The texture record a node's name carries, with its number; nothing for other nodes.
std::optional<std::pair<std::size_t, mesh::TextureInfo>> textureOfNode(const std::string& name) {
  if (!name.starts_with(kTextureNodePrefix)) return std::nullopt;
  const std::size_t colon = name.find(": ", kTextureNodePrefix.size());
  if (colon == std::string::npos) return std::nullopt;
  std::size_t number = 0;
  for (std::size_t i = kTextureNodePrefix.size(); i < colon; ++i) {
    if (name[i] < '0' || name[i] > '9' || number > 100000) return std::nullopt;
    number = number * 10 + static_cast<std::size_t>(name[i] - '0');
  }
  std::array<std::string, 4> texts;
  std::size_t at = colon + 2;
  for (std::size_t k = 0; k < 4; ++k) {
    const std::size_t bar = k < 3 ? name.find(kNameSeparator, at) : std::string::npos;
    if (k < 3 && bar == std::string::npos) return std::nullopt;
    texts[k] = name.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
    at = bar + 1;
  }
  mesh::TextureInfo info;
  info.a = texts[0], info.b = texts[1], info.c = texts[2], info.d = texts[3];
  return std::pair{number, info};
}

// Gathers the triangles of every node's meshes, each placed by the matrices
// down the hierarchy, and the texture records of the nodes that carry them.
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
    if (auto texture = textureOfNode(node->mName.C_Str())) m_textures.insert(std::move(*texture));
    aiMatrix3x3 turn(place);
    turn.Inverse().Transpose();  // normals turn with the inverse transpose
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
      const aiMesh& m = *m_scene.mMeshes[node->mMeshes[i]];
      if (!(m.mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;
      const std::size_t base = m_out.vertices.size();
      if (base + m.mNumVertices > kMaxMeshVertices) {
        error = "the model has at least " + std::to_string(base + m.mNumVertices) + " vertices; a game mesh can index at most " +
                std::to_string(kMaxMeshVertices);
        return false;
      }
      if (std::string over = modelread::overBudget(m_out.polygons.size() + std::uint64_t{m.mNumFaces},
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
        m_out.vertices.push_back({p.x, p.y, p.z, 0});
        m_out.normals.push_back({n.x, n.y, n.z});
      }
      for (unsigned f = 0; f < m.mNumFaces; ++f) {
        const aiFace& face = m.mFaces[f];
        if (face.mNumIndices != 3) continue;
        mesh::Polygon polygon;
        for (int c = 0; c < 3; ++c) polygon.index[c] = static_cast<std::int16_t>(base + face.mIndices[c]);
        m_out.polygons.push_back(polygon);
      }
    }
    for (unsigned i = 0; i < node->mNumChildren; ++i)
      if (!gather(node->mChildren[i], place, error)) return false;
    return true;
  }

  std::map<std::size_t, mesh::TextureInfo>& textures() { return m_textures; }

 private:
  static constexpr std::size_t kMaxNodes = 1u << 20;
  const aiScene& m_scene;
  mesh::Mesh& m_out;
  std::uint64_t m_fileBytes;
  std::size_t m_nodes = 0;
  std::map<std::size_t, mesh::TextureInfo> m_textures;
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
  // The texture records the export carried in nodes; otherwise the materials.
  for (auto& [number, info] : gatherer.textures()) out.textures.push_back(std::move(info));
  if (!out.textures.empty()) return true;
  for (unsigned i = 0; i < scene.mNumMaterials; ++i) {
    const aiMaterial& material = *scene.mMaterials[i];
    aiString name, texture;
    material.Get(AI_MATKEY_NAME, name);
    const bool hasTexture = material.GetTexture(aiTextureType_DIFFUSE, 0, &texture) == aiReturn_SUCCESS;
    const std::string text = name.C_Str();
    if (!hasTexture && (text == kNoTextureMaterial || text == AI_DEFAULT_MATERIAL_NAME || text.empty())) continue;
    mesh::TextureInfo info;
    auto [first, rest] = splitName(text);
    info.a = first;
    if (!rest.empty()) {
      const std::size_t second = rest.find(kNameSeparator);
      info.c = rest.substr(0, second);
      if (second != std::string::npos) info.d = rest.substr(second + 1);
    }
    if (hasTexture) info.b = texture.C_Str();
    out.textures.push_back(info);
  }
  return true;
}

// Runs in the helper process: reads the model and answers with the game
// mesh file, or says why not.
bool readModel(const std::filesystem::path& path, mesh::MeshKind kind, std::vector<std::uint8_t>& answer,
               std::string& error) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
  if (extension == ".obj") {
    std::ifstream obj(path, std::ios::binary);
    if (std::string problem = modelread::nonFiniteObjNumber(obj); !problem.empty()) {
      error = "the model reader refused the file: " + problem;
      return false;
    }
  }
  // The library opens the file, and every file it names, through ModelFiles.
  Assimp::Importer importer;
  auto* files = new modelread::ModelFiles(
      [](std::uint64_t size) { core::growChildMemory(modelread::kMemoryPerFileByte * size); });
  importer.SetIOHandler(files);  // the importer owns it
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
  unsigned flags = aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_SortByPType | aiProcess_ValidateDataStructure;
  // glTF keeps shared vertices; formats that give every face corner its own are joined again.
  if (extension != ".glb" && extension != ".gltf") flags |= aiProcess_JoinIdenticalVertices;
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
  answer = mesh::writeMesh(model);
  return true;
}

}  // namespace

Conversion modelsOfMesh(const mesh::Mesh& model, const std::string& baseName) {
  std::string error;
  std::unique_ptr<aiScene> scene = sceneOf(model, error);
  if (!scene) return Conversion::failed(error);
  modelexport::ExportedFiles files;
  if (!modelexport::exportScene(*scene, modelexport::kGltfBinary, baseName + ".glb", files, error) ||
      !modelexport::exportScene(*scene, modelexport::kWavefrontObj, baseName + ".obj", files, error))
    return Conversion::failed(error);
  Conversion result = Conversion::succeeded({});
  for (auto& [name, bytes] : files) {
    // Every file is named after the base; what follows it is the piece's suffix.
    if (!name.starts_with(baseName)) return Conversion::failed("the exporter wrote an unexpected file " + name);
    result.files.push_back({name.substr(baseName.size()), std::move(bytes)});
  }
  return result;
}

Conversion meshToModels(std::span<const std::uint8_t> file, const std::string& baseName) {
  const mesh::MeshHeaders headers = mesh::readMeshHeaders(file);
  if (const std::string problem = mesh::meshHeadersProblem(headers); !problem.empty()) return Conversion::failed(problem);
  mesh::MeshBody body = mesh::loadMeshBody(file, headers);
  if (!body.loaded) return Conversion::failed(body.failure.empty() ? "the mesh cannot be read" : body.failure);
  return modelsOfMesh(body.mesh, baseName);
}

Conversion modelToMesh(const std::filesystem::path& path, mesh::MeshKind kind) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    return Conversion::failed(std::filesystem::exists(path, ec) ? "not a file" : "the file does not exist");
  if (std::filesystem::file_size(path, ec) > kMaxModelFileSize)
    return Conversion::failed("the file is larger than " + std::to_string(kMaxModelFileSize) + " bytes");

  core::ChildResult read = core::runInLimitedChild(
      [&](std::vector<std::uint8_t>& answer, std::string& error) { return readModel(path, kind, answer, error); },
      kReaderLimits);
  if (read.outcome != core::ChildOutcome::Answered)
    return Conversion::failed(core::modelReaderFailureText(read, "the model is too large for a game mesh"));
  return Conversion::succeeded({{"", std::move(read.answer)}});
}

}  // namespace zen::zenconv
