/*
 * Runs an Assimp exporter with its file access redirected into memory: exportScene installs a
 * MemoryIoSystem over the caller's map, and each file the exporter opens for writing gets a
 * MemoryWriteStream over the byte vector stored under that name. Streams write into that vector in
 * place and grow it as needed, so the map holds every finished file when Export returns.
 */
#include "models/exchange/assimp_export.h"

#include <assimp/Exporter.hpp>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>

#include <cstring>

namespace zen::models {
namespace {

class MemoryWriteStream final : public Assimp::IOStream {
 public:
  explicit MemoryWriteStream(std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
  size_t Read(void*, size_t, size_t) override { return 0; }
  // Grows the vector to cover the write, so a write after a seek past the end leaves zero bytes in
  // the gap; returns the item count, as fwrite does.
  size_t Write(const void* buffer, size_t size, size_t count) override {
    const std::size_t n = size * count;
    if (m_position + n > m_bytes.size()) m_bytes.resize(m_position + n);
    std::memcpy(m_bytes.data() + m_position, buffer, n);
    m_position += n;
    return count;
  }
  aiReturn Seek(size_t offset, aiOrigin origin) override {
    const std::size_t base = origin == aiOrigin_SET ? 0 : origin == aiOrigin_CUR ? m_position : m_bytes.size();
    m_position = base + offset;
    return aiReturn_SUCCESS;
  }
  size_t Tell() const override { return m_position; }
  size_t FileSize() const override { return m_bytes.size(); }
  void Flush() override {}

 private:
  std::vector<std::uint8_t>& m_bytes;
  std::size_t m_position = 0;
};

// Every file the exporter opens for writing lands in `files`; nothing is read.
class MemoryIoSystem final : public Assimp::IOSystem {
 public:
  explicit MemoryIoSystem(ExportedFiles& files) : m_files(files) {}
  bool Exists(const char* path) const override { return m_files.count(path) != 0; }
  char getOsSeparator() const override { return '/'; }
  // Read modes get null. The reference into the map stays valid while later files such as a
  // companion are added, since std::map never moves its elements; reopening a name starts it
  // empty.
  Assimp::IOStream* Open(const char* path, const char* mode) override {
    if (!mode || mode[0] != 'w') return nullptr;
    auto& bytes = m_files[path];
    bytes.clear();
    return new MemoryWriteStream(bytes);
  }
  void Close(Assimp::IOStream* stream) override { delete stream; }

 private:
  ExportedFiles& m_files;
};

}  // namespace

bool exportScene(const aiScene& scene, const char* format, const std::string& fileName,
                 ExportedFiles& files, std::string& error) {
  Assimp::Exporter exporter;
  exporter.SetIOHandler(new MemoryIoSystem(files));
  if (exporter.Export(&scene, format, fileName) != aiReturn_SUCCESS) {
    error = std::string("the ") + format + " exporter failed: " + exporter.GetErrorString();
    return false;
  }
  return true;
}

}  // namespace zen::models
