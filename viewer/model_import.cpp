#include "viewer/model_import.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "viewer/builder_message.h"
#include "viewer/x_file.h"

namespace zen::viewer {
namespace {

// Assimp turns `.x` data right-handed with counter-clockwise front faces;
// making it left-handed and flipping the winding again gives the file's own
// data back (and brings right-handed formats into the scene's convention).
// Assimp also flips v of `.x` texture coordinates; FlipUVs undoes that.
// Identical vertices are joined here (see VertexJoiner), not by Assimp's
// own step, which takes twice as long as reading the file.
constexpr unsigned kImportFlags =
    aiProcess_MakeLeftHanded | aiProcess_FlipWindingOrder | aiProcess_FlipUVs | aiProcess_ValidateDataStructure;

// Limits of the helper process.
constexpr rlim_t kHelperCpuSeconds = 120;
constexpr std::uint64_t kHelperExtraMemory = std::uint64_t{8} << 30;
// The largest answer taken from the helper.
constexpr std::size_t kMaxMessageSize = std::size_t{4} << 30;
// How long a waiting load sleeps before it lets the window paint.
constexpr int kWaitStepMs = 20;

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
    float v[8];
    bool operator==(const Key& o) const { return std::memcmp(v, o.v, sizeof v) == 0; }
  };
  struct Hash {
    std::size_t operator()(const Key& k) const {
      std::uint64_t h = 0xcbf29ce484222325u;
      std::uint32_t bits[8];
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
bool convertScene(const aiScene& scene, MeshBuilder& out, std::string* error) {
  MeshBuilder b;
  std::vector<Material> materials;
  for (unsigned i = 0; i < scene.mNumMaterials; ++i) {
    const aiMaterial& src = *scene.mMaterials[i];
    Material m;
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
  bool anyTextureCoords = false;
  for (unsigned i = 0; i < scene.mNumMeshes; ++i) anyTextureCoords |= scene.mMeshes[i]->HasTextureCoords(0);
  std::vector<TextureCoord> uv;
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
      if (base + mesh.mNumVertices >= UINT32_MAX) return fail(error, "the model has too many vertices");
      std::vector<std::uint32_t> joined(mesh.mNumVertices);
      VertexJoiner joiner(mesh.mNumVertices);
      for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        const aiVector3D p = global * mesh.mVertices[v];
        aiVector3D n(0, 0, 0), t(0, 0, 0);
        if (mesh.HasNormals()) n = (normalMatrix * mesh.mNormals[v]).NormalizeSafe();
        if (mesh.HasTextureCoords(0)) t = mesh.mTextureCoords[0][v];
        const auto [index, added] = joiner.join({{p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y}});
        joined[v] = static_cast<std::uint32_t>(base + index);
        if (!added) continue;
        b.AddVertex(p.x, p.y, p.z);
        b.AddNormal(n.x, n.y, n.z);
        if (anyTextureCoords) uv.push_back({t.x, t.y});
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
  if (materials.empty()) materials.emplace_back();
  b.setMaterials(std::move(materials));
  b.setFaceMaterials(std::move(faceMaterials));
  out = std::move(b);
  return true;
}

bool readWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string* error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return fail(error, "cannot read " + path.string() + ": " + ec.message());
  if (size > kMaxModelFileSize) return fail(error, "the file is larger than " + std::to_string(kMaxModelFileSize) + " bytes");
  std::ifstream in(path, std::ios::binary);
  bytes.resize(size);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
    return fail(error, "cannot read " + path.string());
  return true;
}

bool readFromAssimp(Assimp::Importer& importer, const aiScene* scene, MeshBuilder& builder, std::string* error) {
  if (!scene) {
    const std::string why = importer.GetErrorString();
    return fail(error, why.empty() ? "the file is no model the reader knows" : why);
  }
  return convertScene(*scene, builder, error);
}

bool writeAll(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// The memory this process has mapped now, in bytes.
std::uint64_t mappedBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The helper: loads, answers on `fd` with a status byte and then either the
// builder message or the error text, and ends without running this
// program's exit handlers.
[[noreturn]] void runHelper(const ImportWork& work, int fd) {
  rlimit cpu{kHelperCpuSeconds, kHelperCpuSeconds + 5};
  setrlimit(RLIMIT_CPU, &cpu);
  if (!kAddressSanitizer) {  // the sanitizer's shadow memory needs room no limit allows
    const rlim_t memory = mappedBytes() + kHelperExtraMemory;
    rlimit as{memory, memory};
    setrlimit(RLIMIT_AS, &as);
  }
  std::string error;
  MeshBuilder builder;
  std::vector<std::uint8_t> answer;
  try {
    if (work(builder, &error)) {
      answer.push_back(1);
      const auto message = writeBuilderMessage(builder);
      answer.insert(answer.end(), message.begin(), message.end());
    } else {
      answer.push_back(0);
      answer.insert(answer.end(), error.begin(), error.end());
    }
  } catch (const std::bad_alloc&) {
    answer.assign(1, 0);
    const std::string why = "the model needs more memory than the reader may use";
    answer.insert(answer.end(), why.begin(), why.end());
  } catch (const std::exception& e) {
    answer.assign(1, 0);
    const std::string why = e.what();
    answer.insert(answer.end(), why.begin(), why.end());
  }
  _exit(writeAll(fd, answer.data(), answer.size()) ? 0 : 1);
}

}  // namespace

bool importModelFromMemory(std::span<const std::uint8_t> file, const std::string& extension, MeshBuilder& builder,
                           std::string* error) {
  XForm form;
  std::vector<std::uint8_t> unpacked;
  if (readXForm(file, &form) && (form == XForm::TextCompressed || form == XForm::BinaryCompressed)) {
    UnpackResult r = unpackXFile(file);
    if (!r.error.empty()) return fail(error, r.error);
    unpacked = std::move(r.file);
    file = unpacked;
  }
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFileFromMemory(file.data(), file.size(), kImportFlags, extension.c_str());
  return readFromAssimp(importer, scene, builder, error);
}

bool importModelHere(const std::filesystem::path& path, MeshBuilder& builder, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (!std::filesystem::exists(path, ec)) return fail(error, "the file does not exist");
    return fail(error, "not a file");
  }
  // Compressed `.x` files are unpacked here, with limits, before the library
  // sees them; everything else is read by the library from the file, so
  // that formats with companion files (OBJ materials, glTF buffers) find them.
  std::uint8_t head[kXHeaderSize] = {};
  {
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (!in && in.gcount() == 0 && std::filesystem::file_size(path, ec) > 0) return fail(error, "cannot read the file");
  }
  XForm form;
  if (readXForm(head, &form) && (form == XForm::TextCompressed || form == XForm::BinaryCompressed)) {
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, bytes, error)) return false;
    return importModelFromMemory(bytes, "x", builder, error);
  }
  if (std::filesystem::file_size(path, ec) > kMaxModelFileSize)
    return fail(error, "the file is larger than " + std::to_string(kMaxModelFileSize) + " bytes");
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path.string(), kImportFlags);
  return readFromAssimp(importer, scene, builder, error);
}

bool importModel(const std::filesystem::path& path, MeshBuilder& builder, std::string* error, ProgressPort* progress) {
  return runInHelper([&](MeshBuilder& b, std::string* e) { return importModelHere(path, b, e); }, builder, error, progress);
}

bool runInHelper(const ImportWork& work, MeshBuilder& builder, std::string* error, ProgressPort* progress) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return fail(error, std::string("cannot start the model reader: ") + std::strerror(errno));
  // The helper is started where the progress port says it is safe to fork.
  const auto start = [&]() -> int {
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      runHelper(work, fds[1]);
    }
    return child;
  };
  const pid_t pid = progress ? progress->startProcess(start) : start();
  if (pid < 0) {
    const int why = errno;
    close(fds[0]);
    close(fds[1]);
    if (progress && progress->stopRequested()) return fail(error, "the load was stopped");
    return fail(error, std::string("cannot start the model reader: ") + std::strerror(why));
  }
  close(fds[1]);
  std::vector<std::uint8_t> answer;
  bool tooLong = false;
  std::vector<std::uint8_t> chunk(1 << 16);
  bool stopped = false;
  for (;;) {
    if (progress && progress->stopRequested()) {  // nobody waits for the model any more
      stopped = true;
      kill(pid, SIGKILL);
      break;
    }
    if (progress) {  // the waiting window keeps itself painted
      pollfd ready{fds[0], POLLIN, 0};
      const int r = poll(&ready, 1, kWaitStepMs);
      if (r < 0 && errno != EINTR) break;
      if (r <= 0) {
        progress->wait();
        continue;
      }
    }
    const ssize_t n = ::read(fds[0], chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (answer.size() + static_cast<std::size_t>(n) > kMaxMessageSize) {
      tooLong = true;
      kill(pid, SIGKILL);
      break;
    }
    answer.insert(answer.end(), chunk.begin(), chunk.begin() + n);
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (stopped) return fail(error, "the load was stopped");
  if (tooLong) return fail(error, "the model is too large");
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    if (sig == SIGXCPU || sig == SIGKILL) return fail(error, "reading the model took too long");
    return fail(error, std::string("the model reader failed on this file (") + strsignal(sig) + ")");
  }
  if (answer.empty()) return fail(error, "the model reader failed on this file");
  if (answer[0] != 1) return fail(error, std::string(answer.begin() + 1, answer.end()));
  return readBuilderMessage(std::span(answer).subspan(1), builder, error);
}

bool MeshBuilder::LoadFromFile(const std::filesystem::path& path, std::string* error, ProgressPort* progress) {
  return importModel(path, *this, error, progress);
}

}  // namespace zen::viewer
