#include "models/exchange/model_import.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>
#include <cstring>
#include <fstream>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/limited_child.h"
#include "models/exchange/builder_message.h"
#include "models/exchange/model_files.h"
#include "models/exchange/obj_numbers.h"
#include "models/model_budget.h"
#include "models/x/x_file.h"
#include "models/x/x_reader.h"

namespace zen::models {
namespace {

// Assimp turns `.x` data right-handed with counter-clockwise front faces;
// making it left-handed and flipping the winding again gives the file's own
// data back (and brings right-handed formats into the scene's convention).
// Assimp also flips v of `.x` texture coordinates; FlipUVs undoes that.
// Identical vertices are joined here (see VertexJoiner), not by Assimp's
// own step, which takes twice as long as reading the file.
constexpr unsigned kImportFlags =
    aiProcess_MakeLeftHanded | aiProcess_FlipWindingOrder | aiProcess_FlipUVs | aiProcess_ValidateDataStructure;

// Limits of the helper process: CPU and wall-clock seconds; memory beyond the
// window's, which starts at the reader's base and grows with the bytes of
// every file read, up to a ceiling; and the largest answer taken from it,
// which the window holds twice while it builds the model (about 40 bytes a
// face, so some 13 million faces).
constexpr core::ChildLimits kHelperLimits{120, 180, kReaderBaseMemory, std::uint64_t{4} << 30,
                                          std::size_t{512} << 20};

// Memory the helper may use for a file of `size` bytes it reads.
void grantMemoryFor(std::uint64_t size) { core::growChildMemory(kMemoryPerFileByte * size); }

bool fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// Joins the vertices of one mesh that agree bit for bit in everything the
// builder keeps (position, normal, texture coordinate). Assimp's reader gives
// every face corner its own vertex; joining them gives back the vertices a
// file shares between faces.
class VertexJoiner {
 public:
  struct Key {
    float v[12];
    bool operator==(const Key& o) const { return std::memcmp(v, o.v, sizeof v) == 0; }
  };
  struct Hash {
    std::size_t operator()(const Key& k) const {
      std::uint64_t h = 0xcbf29ce484222325u;
      std::uint32_t bits[12];
      std::memcpy(bits, k.v, sizeof bits);
      for (std::uint32_t b : bits) h = (h ^ b) * 0x100000001b3u;
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };

  explicit VertexJoiner(std::size_t expected) { m_index.reserve(expected); }
  // The joined index of a vertex, and whether it is new.
  std::pair<std::uint32_t, bool> join(const Key& key) {
    const auto [it, added] = m_index.try_emplace(key, static_cast<std::uint32_t>(m_index.size()));
    return {it->second, added};
  }

 private:
  std::unordered_map<Key, std::uint32_t, Hash> m_index;
};

// Builds the builder from Assimp's scene, walking the frame hierarchy.
// `fileBytes`, the size of the files read, bounds the faces and vertices the
// model may claim (frames that use one mesh many times count each time).
bool convertScene(const aiScene& scene, MeshBuilder& out, std::string* error, std::uint64_t fileBytes) {
  MeshBuilder b;
  std::vector<Material> materials;
  for (unsigned i = 0; i < scene.mNumMaterials; ++i) {
    const aiMaterial& src = *scene.mMaterials[i];
    Material m;
    aiString name;
    if (src.Get(AI_MATKEY_NAME, name) == AI_SUCCESS) m.name = name.C_Str();
    aiColor4D diffuse(1, 1, 1, 1);
    if (src.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse) == AI_SUCCESS) {
      m.faceColor[0] = diffuse.r, m.faceColor[1] = diffuse.g, m.faceColor[2] = diffuse.b, m.faceColor[3] = diffuse.a;
    }
    src.Get(AI_MATKEY_SHININESS, m.power);
    aiColor3D c;
    if (src.Get(AI_MATKEY_COLOR_SPECULAR, c) == AI_SUCCESS) m.specular[0] = c.r, m.specular[1] = c.g, m.specular[2] = c.b;
    if (src.Get(AI_MATKEY_COLOR_EMISSIVE, c) == AI_SUCCESS) m.emissive[0] = c.r, m.emissive[1] = c.g, m.emissive[2] = c.b;
    aiString texture;
    if (src.GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS) m.textureFile = texture.C_Str();
    materials.push_back(std::move(m));
  }
  bool anyTextureCoords = false, anyColors = false;
  for (unsigned i = 0; i < scene.mNumMeshes; ++i) {
    anyTextureCoords |= scene.mMeshes[i]->HasTextureCoords(0);
    anyColors |= scene.mMeshes[i]->HasVertexColors(0);
  }
  std::vector<TextureCoord> uv;
  std::vector<VertexColor> colors;
  std::vector<std::uint32_t> faceMaterials;

  // Depth-first over the frames, each with its matrix from the root.
  std::vector<std::pair<const aiNode*, aiMatrix4x4>> stack;
  if (scene.mRootNode) stack.emplace_back(scene.mRootNode, scene.mRootNode->mTransformation);
  while (!stack.empty()) {
    const auto [node, global] = stack.back();
    stack.pop_back();
    for (unsigned c = node->mNumChildren; c-- > 0;)
      stack.emplace_back(node->mChildren[c], global * node->mChildren[c]->mTransformation);
    const aiMatrix3x3 normalMatrix = aiMatrix3x3(global).Inverse().Transpose();
    const bool mirrored = aiMatrix3x3(global).Determinant() < 0;
    for (unsigned k = 0; k < node->mNumMeshes; ++k) {
      if (node->mMeshes[k] >= scene.mNumMeshes) return fail(error, "a frame names a mesh that is not there");
      const aiMesh& mesh = *scene.mMeshes[node->mMeshes[k]];
      const std::uint64_t base = b.GetVertexCount();
      if (const std::string over = overBudget(b.GetFaceCount() + std::uint64_t{mesh.mNumFaces},
                                                         base + mesh.mNumVertices, fileBytes);
          !over.empty())
        return fail(error, over);
      if (base + mesh.mNumVertices >= UINT32_MAX) return fail(error, "the model has too many vertices");
      std::vector<std::uint32_t> joined(mesh.mNumVertices);
      VertexJoiner joiner(mesh.mNumVertices);
      for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        const aiVector3D p = global * mesh.mVertices[v];
        aiVector3D n(0, 0, 0), t(0, 0, 0);
        if (mesh.HasNormals()) n = (normalMatrix * mesh.mNormals[v]).NormalizeSafe();
        if (mesh.HasTextureCoords(0)) t = mesh.mTextureCoords[0][v];
        const aiColor4D c = mesh.HasVertexColors(0) ? mesh.mColors[0][v] : aiColor4D(1, 1, 1, 1);
        const auto [index, added] = joiner.join({{p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y, c.r, c.g, c.b, c.a}});
        joined[v] = static_cast<std::uint32_t>(base + index);
        if (!added) continue;
        b.AddVertex(p.x, p.y, p.z);
        b.AddNormal(n.x, n.y, n.z);
        if (anyTextureCoords) uv.push_back({t.x, t.y});
        if (anyColors) colors.push_back({c.r, c.g, c.b, c.a});
      }
      for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices < 3) continue;  // points and lines make no surface
        MeshBuilder::Face added = b.CreateFace();
        for (unsigned i = 0; i < face.mNumIndices; ++i) {
          const unsigned at = mirrored ? face.mNumIndices - 1 - i : i;
          if (face.mIndices[at] >= mesh.mNumVertices) return fail(error, "a face names a vertex that is not there");
          const std::uint32_t index = joined[face.mIndices[at]];
          added.AddVertexAndNormalIndexed(index, index);
        }
        faceMaterials.push_back(mesh.mMaterialIndex < materials.size() ? mesh.mMaterialIndex : 0);
      }
    }
  }
  if (b.GetFaceCount() == 0) return fail(error, "the file holds no faces");
  b.setTextureCoords(std::move(uv));
  b.setVertexColors(std::move(colors));
  if (materials.empty()) materials.emplace_back();
  b.setMaterials(std::move(materials));
  b.setFaceMaterials(std::move(faceMaterials));
  out = std::move(b);
  return true;
}

// `size` is the file's, already checked against kMaxModelFileSize.
bool readWholeFile(const std::filesystem::path& path, std::uintmax_t size, std::vector<std::uint8_t>& bytes,
                   std::string* error) {
  std::ifstream in(path, std::ios::binary);
  bytes.resize(size);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
    return fail(error, "cannot read " + path.string());
  return true;
}

bool readFromAssimp(Assimp::Importer& importer, const aiScene* scene, MeshBuilder& builder, std::string* error,
                    std::uint64_t fileBytes) {
  if (!scene) {
    // The library turns its own failures, running out of memory included,
    // into its error text: that one is the helper's memory limit again.
    const std::string why = importer.GetErrorString();
    if (why.find("bad_alloc") != std::string::npos) throw std::bad_alloc();
    return fail(error, why.empty() ? "the file is no model the reader knows" : "the model reader refused the file: " + why);
  }
  return convertScene(*scene, builder, error, fileBytes);
}

// What a `.x` file of `size` bytes counts as for the budget: a compressed
// one unpacks to more.
std::uint64_t xFileBytes(XForm form, std::uint64_t size) {
  const bool compressed = form == XForm::TextCompressed || form == XForm::BinaryCompressed;
  return compressed ? size * kCompressionAllowance : size;
}

// Reads a `.x` model as the file holds it, refusing one that claims more
// faces or vertices than its bytes can hold.
bool readXModelWithin(std::span<const std::uint8_t> file, std::uint64_t fileBytes, MeshBuilder& builder,
                      std::string* error) {
  MeshBuilder read;
  if (!readXModel(file, read, error, fileBytes)) return false;
  if (const std::string over = overBudget(read.GetFaceCount(), read.GetVertexCount(), fileBytes);
      !over.empty())
    return fail(error, over);
  builder = std::move(read);
  return true;
}

bool hasExtension(const std::filesystem::path& path, std::string_view extension) {
  std::string e = path.extension().string();
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e == extension;
}

}  // namespace

bool importModelFromMemory(std::span<const std::uint8_t> file, const std::string& extension, MeshBuilder& builder,
                           std::string* error) {
  XForm form;
  if (readXForm(file, &form)) return readXModelWithin(file, xFileBytes(form, file.size()), builder, error);
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFileFromMemory(file.data(), file.size(), kImportFlags, extension.c_str());
  return readFromAssimp(importer, scene, builder, error, file.size());
}

bool importModelHere(const std::filesystem::path& path, MeshBuilder& builder, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (!std::filesystem::exists(path, ec)) return fail(error, "the file does not exist");
    return fail(error, "not a file");
  }
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return fail(error, "cannot read " + path.string() + ": " + ec.message());
  if (size > kMaxModelFileSize) return fail(error, "the file is larger than " + std::to_string(kMaxModelFileSize) + " bytes");
  // `.x` files in any form are read here, as the file holds them;
  // everything else is read by the library from the file, so that formats
  // with companion files (OBJ materials, glTF buffers) find them.
  std::uint8_t head[kXHeaderSize] = {};
  {
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (!in && in.gcount() == 0 && size > 0) return fail(error, "cannot read the file");
  }
  XForm form;
  if (readXForm(head, &form)) {
    grantMemoryFor(xFileBytes(form, size));
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, size, bytes, error)) return false;
    return readXModelWithin(bytes, xFileBytes(form, size), builder, error);
  }
  if (hasExtension(path, ".obj")) {
    std::ifstream obj(path, std::ios::binary);
    if (const std::string problem = nonFiniteObjNumber(obj); !problem.empty()) return fail(error, problem);
  }
  // The library opens the file, and every file it names, through ModelFiles.
  Assimp::Importer importer;
  auto* files = new ModelFiles(grantMemoryFor);
  importer.SetIOHandler(files);  // the importer owns it
  const aiScene* scene = importer.ReadFile(path.string(), kImportFlags);
  return readFromAssimp(importer, scene, builder, error, files->bytesOpened());
}

bool importModel(const std::filesystem::path& path, MeshBuilder& builder, std::string* error, ProgressPort* progress) {
  return runInHelper([&](MeshBuilder& b, std::string* e) { return importModelHere(path, b, e); }, builder, error, progress);
}

bool runReader(const ReaderWork& work, std::vector<std::uint8_t>& answer, std::string* error, ProgressPort* progress) {
  core::ChildWait wait;
  if (progress) {
    wait.waiting = [progress] { progress->wait(); };  // the waiting window keeps itself painted
    wait.stopRequested = [progress] { return progress->stopRequested(); };
    wait.forkWhereSafe = [progress](const std::function<int()>& fork) { return progress->startProcess(fork); };
  }
  core::ChildResult read = core::runInLimitedChild(work, kHelperLimits, wait);
  if (read.outcome != core::ChildOutcome::Answered)
    return fail(error, core::modelReaderFailureText(read, "the model is too large"));
  answer = std::move(read.answer);
  return true;
}

bool runInHelper(const ImportWork& work, MeshBuilder& builder, std::string* error, ProgressPort* progress) {
  std::vector<std::uint8_t> answer;
  const bool read = runReader(
      [&](std::vector<std::uint8_t>& message, std::string& why) {
        MeshBuilder built;
        if (!work(built, &why)) return false;
        message = writeBuilderMessage(built);
        return true;
      },
      answer, error, progress);
  return read && readBuilderMessage(answer, builder, error);
}

bool MeshBuilder::LoadFromFile(const std::filesystem::path& path, std::string* error, ProgressPort* progress) {
  return importModel(path, *this, error, progress);
}

}  // namespace zen::models
