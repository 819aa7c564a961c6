#pragma once
// RiffReader: walks the chunks of a RIFF file (a WAV file, for the wave
// player). A chunk is a four-character id, a u32 little-endian size and that
// many bytes of contents, padded to an even length; a "RIFF" chunk starts
// with a four-character form type and holds further chunks.
//
// Format notes: sizes come from the file and are never trusted. A chunk that
// claims more than its parent (or the file) holds is cut at the parent's end;
// `Chunk::size` keeps the claimed size, `Chunk::end` where the bytes really
// end. Every search step moves forward by at least one chunk header, so a
// search always ends at its parent's end. No Qt: the reader runs anywhere.

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zen::sound {

class RiffReader {
 public:
  struct Chunk {
    std::array<char, 4> id{};
    std::uint32_t size = 0;       // the size its header claims
    std::uint64_t dataStart = 0;  // file offset of its contents (after a RIFF form type)
    std::uint64_t end = 0;        // file offset where its contents end, within its parent
  };

  explicit RiffReader(std::unique_ptr<std::istream> in);
  // Opens a file for reading; null when it cannot be opened.
  static std::unique_ptr<RiffReader> open(const std::string& path);

  // The file's "RIFF" chunk of the given form type ("WAVE"), from the file's start.
  std::optional<Chunk> descendRiff(std::string_view formType);
  // The next chunk `id` inside `parent`, searched from the current position;
  // positions the file at its contents.
  std::optional<Chunk> descend(const Chunk& parent, std::string_view id);
  // Positions the file after `chunk` and its pad byte (never past the file's end).
  void ascend(const Chunk& chunk);

  // Reads up to `count` bytes at the current position; the number read.
  std::size_t read(void* data, std::size_t count);
  bool seek(std::uint64_t offset);
  std::uint64_t tell() const { return m_pos; }
  std::uint64_t fileSize() const { return m_size; }

 private:
  bool readHeader(std::array<char, 4>& id, std::uint32_t& size);

  std::unique_ptr<std::istream> m_in;
  std::uint64_t m_size = 0;
  std::uint64_t m_pos = 0;
};

}  // namespace zen::sound
