#pragma once
// File access for the model readers (Assimp's IOSystem). A model names other
// files (an OBJ's material library, a glTF's buffers and pictures); each is
// opened only if it is a regular file, without ever blocking, so that a
// FIFO or a device named by a hostile model is refused like a missing file.
// Nothing is written. The bytes of every file opened are counted: what a
// model may cost is tied to what its files hold (see model_budget.h).

#include <assimp/DefaultIOSystem.h>
#include <assimp/IOStream.hpp>

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace zen::models {

class ModelFiles final : public Assimp::DefaultIOSystem {
 public:
  // `opened`, when given, is told the size of every file opened (once for
  // each path, however often the library opens it).
  explicit ModelFiles(std::function<void(std::uint64_t size)> opened = {}) : m_opened(std::move(opened)) {}

  // Whether `path` is a regular file (the library's own test opens the file,
  // which waits for ever on a FIFO).
  bool Exists(const char* path) const override;
  Assimp::IOStream* Open(const char* path, const char* mode = "rb") override;
  void Close(Assimp::IOStream* stream) override;

  // The sizes of all files opened so far, added up (each path once).
  std::uint64_t bytesOpened() const { return m_bytes; }

 private:
  std::function<void(std::uint64_t)> m_opened;
  std::uint64_t m_bytes = 0;
  std::set<std::string> m_counted;
};

}  // namespace zen::models
