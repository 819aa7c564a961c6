#pragma once
// The bytes an implode stream is read from, in order: an open file or memory.

#include <cstdint>
#include <cstdio>
#include <span>

namespace zen::archive {

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Copies up to `max` next bytes into `dst`; 0 means the source is exhausted.
  virtual std::size_t read(std::uint8_t* dst, std::size_t max) = 0;
};

// Reads a stdio stream from its current position; the caller owns the stream.
class FileStream final : public ByteStream {
 public:
  explicit FileStream(std::FILE* file) : m_file(file) {}
  std::size_t read(std::uint8_t* dst, std::size_t max) override { return std::fread(dst, 1, max, m_file); }

 private:
  std::FILE* m_file;
};

class MemoryStream final : public ByteStream {
 public:
  explicit MemoryStream(std::span<const std::uint8_t> bytes) : m_rest(bytes) {}
  std::size_t read(std::uint8_t* dst, std::size_t max) override;

 private:
  std::span<const std::uint8_t> m_rest;
};

}  // namespace zen::archive
