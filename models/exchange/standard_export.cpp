/*
 * Turns a mesh builder into an Assimp scene, hands it to the shared exporter, and places each file
 * the exporter makes beside the destination. sceneOf builds one material per builder material, or
 * one default material when the builder has none. meshOfMaterial then gathers each material's
 * faces into an aiMesh of their own, and sceneOf drops materials that no face uses.
 * exportStandardModel reports failure in StandardFiles.error instead of throwing, and
 * writeStandardFiles writes nothing when that error is set.
 */
#include "models/exchange/standard_export.h"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "core/output_file.h"
#include "models/exchange/assimp_export.h"

namespace zen::models {
namespace {

// Stores the text only when the caller passed somewhere to put it, so early returns stay one line.
bool fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// One Assimp mesh: the faces of one material, with a vertex for each
// distinct (vertex, normal) pair of their corners.
aiMesh* meshOfMaterial(const MeshBuilder& b, std::uint32_t material) {
  std::vector<aiVector3D> positions, normals, uv;
  std::vector<aiColor4D> colours;
  std::vector<unsigned> triangles;
  // Maps a corner's (vertex, normal) pair, with the vertex in the high 32 bits, to its output
  // index. For example, vertex 5 with normal 2 is 5<<32|2, and every later corner with that pair
  // reuses the same index.
  std::unordered_map<std::uint64_t, unsigned> made;
  const auto vertexOf = [&](std::uint32_t corner) {
    const std::uint32_t v = b.cornerVertices()[corner], n = b.cornerNormals()[corner];
    const auto [it, added] = made.try_emplace(std::uint64_t{v} << 32 | n, static_cast<unsigned>(positions.size()));
    // Only a new pair appends, so positions, normals, uv and colours stay parallel, one entry per
    // output vertex.
    if (added) {
      // Left-handed to right-handed: z turns round.
      const Vector3 p = b.vertices()[v], nn = b.normals()[n];
      positions.emplace_back(p.x, p.y, -p.z);
      normals.emplace_back(nn.x, nn.y, -nn.z);
      // Texture rows run from the bottom in these formats' readers' terms.
      if (!b.textureCoords().empty()) uv.emplace_back(b.textureCoords()[v].u, 1 - b.textureCoords()[v].v, 0);
      if (!b.vertexColors().empty()) {
        const VertexColor& c = b.vertexColors()[v];
        colours.emplace_back(c.r, c.g, c.b, c.a);
      }
    }
    return it->second;
  };
  for (std::size_t f = 0; f < b.GetFaceCount(); ++f) {
    // Without a face material list, every face belongs to material 0.
    if ((b.faceMaterials().empty() ? 0 : b.faceMaterials()[f]) != material) continue;
    // Face f's corners run from faceStart[f] to faceStart[f+1]-1. A four-corner face starting at 0
    // gives the triangles (2,1,0) and (3,2,0), and a face with under three corners gives none.
    const std::uint32_t begin = b.faceStart()[f], end = b.faceStart()[f + 1];
    // A fan, each triangle's corners in the other order.
    for (std::uint32_t i = begin + 1; i + 1 < end; ++i)
      triangles.insert(triangles.end(), {vertexOf(i + 1), vertexOf(i), vertexOf(begin)});
  }
  // Returning no mesh lets sceneOf leave out a material that no face uses.
  if (triangles.empty()) return nullptr;

  auto mesh = std::make_unique<aiMesh>();
  mesh->mName = "material " + std::to_string(material);
  mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  mesh->mMaterialIndex = material;
  mesh->mNumVertices = static_cast<unsigned>(positions.size());
  // Each list becomes a new[] array that the mesh then owns.
  const auto copy = [](const auto& list) {
    auto* out = new std::remove_cvref_t<decltype(list[0])>[list.size()];
    std::copy(list.begin(), list.end(), out);
    return out;
  };
  mesh->mVertices = copy(positions);
  mesh->mNormals = copy(normals);
  if (!uv.empty()) {
    // Only u and v count; the third component is always 0.
    mesh->mNumUVComponents[0] = 2;
    mesh->mTextureCoords[0] = copy(uv);
  }
  if (!colours.empty()) mesh->mColors[0] = copy(colours);
  mesh->mNumFaces = static_cast<unsigned>(triangles.size() / 3);
  mesh->mFaces = new aiFace[mesh->mNumFaces];
  for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
    mesh->mFaces[f].mNumIndices = 3;
    mesh->mFaces[f].mIndices = new unsigned[3]{triangles[3 * f], triangles[3 * f + 1], triangles[3 * f + 2]};
  }
  return mesh.release();
}

// The scene of the builder; it owns everything it points to.
std::unique_ptr<aiScene> sceneOf(const MeshBuilder& b) {
  auto scene = std::make_unique<aiScene>();
  std::vector<Material> materials = b.materials();
  if (materials.empty()) materials.emplace_back();  // a game mesh: white
  scene->mNumMaterials = static_cast<unsigned>(materials.size());
  scene->mMaterials = new aiMaterial*[materials.size()];
  for (std::size_t i = 0; i < materials.size(); ++i) {
    auto* m = new aiMaterial;
    scene->mMaterials[i] = m;
    const aiString name("material " + std::to_string(i));
    m->AddProperty(&name, AI_MATKEY_NAME);
    const Material& source = materials[i];
    const aiColor4D diffuse(source.faceColor[0], source.faceColor[1], source.faceColor[2], source.faceColor[3]);
    m->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    if (!source.textureFile.empty()) {
      const aiString texture(source.textureFile);
      m->AddProperty(&texture, AI_MATKEY_TEXTURE_DIFFUSE(0));
    }
  }
  std::vector<aiMesh*> meshes;
  // A skipped material makes mesh numbers differ from material numbers, which is why each mesh
  // carries its own mMaterialIndex.
  for (std::uint32_t m = 0; m < materials.size(); ++m)
    if (aiMesh* mesh = meshOfMaterial(b, m)) meshes.push_back(mesh);
  scene->mNumMeshes = static_cast<unsigned>(meshes.size());
  scene->mMeshes = new aiMesh*[meshes.size()];
  std::copy(meshes.begin(), meshes.end(), scene->mMeshes);
  scene->mRootNode = new aiNode("model");
  scene->mRootNode->mNumMeshes = scene->mNumMeshes;
  scene->mRootNode->mMeshes = new unsigned[meshes.size()];
  for (unsigned i = 0; i < scene->mNumMeshes; ++i) scene->mRootNode->mMeshes[i] = i;
  return scene;
}

}  // namespace

StandardFiles exportStandardModel(const MeshBuilder& builder, const std::filesystem::path& path, StandardFormat format) {
  StandardFiles out;
  const std::unique_ptr<aiScene> scene = sceneOf(builder);
  // This happens when no material has a face with three corners.
  if (scene->mNumMeshes == 0) {
    out.error = "the model has no faces to write";
    return out;
  }
  ExportedFiles files;
  // Any format other than GltfBinary is written as OBJ.
  const char* exporter = format == StandardFormat::GltfBinary ? kGltfBinary : kWavefrontObj;
  try {
    if (!exportScene(*scene, exporter, path.filename().string(), files, out.error)) return out;
  } catch (const std::exception& e) {
    out.error = e.what();
    return out;
  }
  // The exporter names its files after the destination's name, in no
  // folder: each goes beside the destination.
  for (auto& [file, bytes] : files) {
    // Only the plain name is kept. A name that is empty, "." or ".." drops any files already
    // gathered, so the result carries just the error.
    const std::filesystem::path own = std::filesystem::path(file).filename();
    if (own.empty() || own == "." || own == "..") {
      out.error = "the exporter named a file " + file;
      out.files.clear();
      return out;
    }
    out.files.emplace_back(path.parent_path() / own, std::move(bytes));
  }
  return out;
}

bool writeStandardFiles(const StandardFiles& files, std::string* error) {
  // A failed export writes nothing.
  if (!files.error.empty()) return fail(error, files.error);
  for (const auto& [path, bytes] : files.files)
    if (!core::writeWholeFile(path, bytes, error)) return false;
  return true;
}

bool saveStandardModel(const MeshBuilder& builder, const std::filesystem::path& path, StandardFormat format,
                       std::string* error) {
  return writeStandardFiles(exportStandardModel(builder, path, format), error);
}

}  // namespace zen::models
