#pragma once
// Where a reader takes a file's bytes from: memory or an open file, read at
// any offset. A read never goes past the end of the data; the part of the
// request that lies beyond it is filled with zeros, so that a short or
// damaged file reads as a file padded with zeros and no reader has to check.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>

namespace zen::core {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Length of the data in bytes.
  virtual std::uint64_t size() const = 0;
  // Fills `into` with the bytes from `offset` on; returns how many came from
  // the data, the rest of `into` being zeros.
  virtual std::size_t read(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
  // Whether a read of `count` bytes at `offset` answers at once. A source
  // that makes its bytes on another thread (a large member decoded page by
  // page) answers false, starts on them, and tells its owner when they are
  // ready; the reader asks again then.
  virtual bool readyAt(std::uint64_t /*offset*/, std::size_t /*count*/) { return true; }
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> data) : m_data(data) {}
  std::uint64_t size() const override { return m_data.size(); }
  std::size_t read(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  std::span<const std::uint8_t> m_data;
};

// A file opened read-only. Its length is taken once, when it is opened.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(const std::filesystem::path& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  // The file could be opened (a folder cannot).
  bool isOpen() const { return m_file != nullptr; }
  std::uint64_t size() const override { return m_size; }
  std::size_t read(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  std::FILE* m_file = nullptr;
  std::uint64_t m_size = 0;
  std::uint64_t m_position = 0;  // where the next read starts without a seek
};

}  // namespace zen::core
