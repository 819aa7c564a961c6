#pragma once
// An archive member too large to hold, read a page at a time as the dump
// asks for it, never held whole.
//
// A stored member is read straight from the archive. An imploded member
// cannot be entered in the middle: any byte may depend on any before it,
// through the dictionary and the bit stream. So one decoder runs forward
// through it and keeps only the last `window` bytes it produced:
//  - a page inside the window costs a copy;
//  - a page after it decodes on to there (paging down decodes each byte once);
//  - a page before it starts the decoder again from the member's first byte
//    (a jump back by more than the window costs a decoding up to the page).
// Memory stays at the window and the decoder's buffers whatever the member's
// size. Bytes the stream cannot give (it breaks or ends early) read as zeros,
// as past the end of any ByteSource.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "archive/byte_stream.h"
#include "archive/explode.h"
#include "archive/pak_directory.h"
#include "core/byte_source.h"
#include "core/read_only_file.h"

namespace zen::explorer {

class MemberPages final : public core::ByteSource {
 public:
  static constexpr std::size_t kWindow = 8 << 20;
  static constexpr std::size_t kAhead = 64 << 10;  // decoded at once past a page asked for

  // The member `entry` of the archive at `archivePath`, which the caller has
  // found inside the archive (archive::memberDataInArchive).
  MemberPages(const std::string& archivePath, archive::PakEntry entry, std::size_t window = kWindow);
  ~MemberPages() override;

  // The member's original size.
  std::uint64_t size() const override;
  std::size_t read(std::uint64_t offset, std::span<std::uint8_t> into) override;
  // How many times the decoder has started from the member's first byte (for tests).
  int decoderStarts() const { return m_starts; }

 private:
  // The archive from a place on, as the decoder reads it.
  class ArchiveStream final : public archive::ByteStream {
   public:
    ArchiveStream(core::ReadOnlyFile& file, std::uint64_t at) : m_file(file), m_at(at) {}
    std::size_t read(std::uint8_t* dst, std::size_t max) override;

   private:
    core::ReadOnlyFile& m_file;
    std::uint64_t m_at;
  };

  void startDecoder();
  // Decodes on until `end` bytes have been produced, or the stream stops.
  void decodeTo(std::uint64_t end);

  core::ReadOnlyFile m_archive;
  archive::PakEntry m_entry;
  std::vector<std::uint8_t> m_window;  // circular: byte n of the member at n % size
  std::vector<std::uint8_t> m_block;   // what the decoder gives, before it goes into the window
  std::uint64_t m_produced = 0;        // bytes decoded since the decoder started
  std::unique_ptr<ArchiveStream> m_stream;
  std::unique_ptr<archive::tcBitstream> m_bits;
  std::unique_ptr<archive::tcExploder> m_exploder;
  int m_starts = 0;
};

}  // namespace zen::explorer
