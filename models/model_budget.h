#pragma once
// What a model can honestly need, tied to the size of its files.
//
// Every face and every vertex of a model takes at least one byte of its
// files: text formats take several, the tightest binary forms (indexed
// triangle strips) about one. A model that claims more, such as a mesh
// whose count was patched or a glTF accessor that counts millions of
// vertices without data, is damaged or built to exhaust memory, and is
// refused before it is built. The reader's memory follows the same measure.

#include <cstdint>
#include <string>

namespace zen::models {

// Faces (and vertices) any model may hold, however small its files.
inline constexpr std::uint64_t kItemSlack = 4096;
// A compressed `.x` file counts as this many times its size: honest text
// and binary models pack to no less than a sixteenth.
inline constexpr std::uint64_t kCompressionAllowance = 16;
// Memory a reader may use for each byte of the files it read (the library's
// scene and the reader's own copy of every face and vertex), on top of
// kReaderBaseMemory.
inline constexpr std::uint64_t kMemoryPerFileByte = 256;
inline constexpr std::uint64_t kReaderBaseMemory = std::uint64_t{256} << 20;

// Memory a reader of `fileBytes` bytes of model files may use.
constexpr std::uint64_t readerMemory(std::uint64_t fileBytes) {
  return kReaderBaseMemory + kMemoryPerFileByte * fileBytes;
}

// Empty when `count` items (faces, vertices, normals) fit what `fileBytes`
// bytes of model files can hold; otherwise why the model is refused.
inline std::string overItemBudget(std::uint64_t count, const char* what, std::uint64_t fileBytes) {
  if (count <= fileBytes + kItemSlack) return {};
  return "the model is damaged: it claims " + std::to_string(count) + " " + what + ", more than its " +
         std::to_string(fileBytes) + " bytes can hold";
}

// Empty when `faces` and `vertices` fit what `fileBytes` bytes of model files
// can hold; otherwise why the model is refused.
inline std::string overBudget(std::uint64_t faces, std::uint64_t vertices, std::uint64_t fileBytes) {
  if (std::string over = overItemBudget(faces, "faces", fileBytes); !over.empty()) return over;
  return overItemBudget(vertices, "vertices", fileBytes);
}

}  // namespace zen::models
