#pragma once
// An archive member too large to hold, read a page at a time as the dump
// asks for it, never held whole.
//
// A stored member is read straight from the archive. An imploded member
// cannot be entered just anywhere: any byte may depend on any before it,
// through the dictionary and the bit stream. So one decoder runs forward
// through it and keeps only the last `window` bytes it produced, and on its
// way it leaves restart points (where the bit stream stood and what the
// decoder knew) every `restartEvery` bytes:
//  - a page inside the window costs a copy;
//  - a page after it decodes on to there (paging down decodes each byte once),
//    or, past a restart point ahead of the decoder, from the last one before it;
//  - a page before it starts the decoder again from the last restart point
//    before the page, so a jump back costs at most `restartEvery` bytes of
//    decoding once the decoder has passed there.
// Memory stays at the window, the decoder's buffers and one restart point
// (about 4 KiB) per `restartEvery` bytes decoded. Bytes the stream cannot
// give (it breaks or ends early) read as zeros, as past the end of any
// ByteSource.
//
// The work can also be done a step at a time (holds, stepToward), so that a
// caller can decode on another thread and let go of a page that is no
// longer wanted (PagesInBackground). Not safe for use by two threads at once.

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
  static constexpr std::size_t kAhead = 64 << 10;  // decoded at once: one step of the work
  static constexpr std::uint64_t kRestartEvery = 4 << 20;

  // The member `entry` of the archive the caller opened as `archiveFd` and
  // found the member inside (archive::memberDataInArchive). The pages keep a
  // duplicate of the descriptor: they read that archive, never its name again.
  MemberPages(int archiveFd, archive::PakEntry entry, std::size_t window = kWindow,
              std::uint64_t restartEvery = kRestartEvery);
  ~MemberPages() override;

  // The member's original size.
  std::uint64_t size() const override;
  // Decodes as far as needed, then copies.
  std::size_t read(std::uint64_t offset, std::span<std::uint8_t> into) override;

  // Whether a read of `count` bytes at `offset` would only copy.
  bool holds(std::uint64_t offset, std::size_t count) const;
  // One bounded piece of the work toward holding them: a restart, or the
  // decoding of at most kAhead bytes. Nothing when they are held.
  void stepToward(std::uint64_t offset, std::size_t count);

  // How many times the decoder has started from the member's first byte, and
  // how many bytes it has decoded in all (for tests).
  int decoderStarts() const { return m_starts; }
  std::uint64_t decodedBytes() const { return m_decodedBytes; }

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
  struct RestartPoint {
    std::uint64_t produced = 0;  // the member's bytes before it
    archive::tcBitstream::Position bits;
    std::unique_ptr<archive::tcExploder::Snapshot> decoder;
  };

  // The first byte of the member the window still holds.
  std::uint64_t windowStart() const;
  bool decoderEnded() const { return m_exploder && m_exploder->state() != archive::tcExploder::State::Running; }
  std::vector<RestartPoint>::const_iterator firstRestartPointAfter(std::uint64_t offset) const;
  // Where the last restart point at or before `offset` stands (0: the member's first byte).
  std::uint64_t lastRestartPointAt(std::uint64_t offset) const;
  // The decoder from the last restart point at or before `offset` (its first byte when none).
  void restartBefore(std::uint64_t offset);
  // Decodes on until `end` bytes have been produced, or the stream stops.
  void decodeTo(std::uint64_t end);
  void keepRestartPoint();

  core::ReadOnlyFile m_archive;
  archive::PakEntry m_entry;
  std::uint64_t m_restartEvery;
  std::vector<std::uint8_t> m_window;  // circular: byte n of the member at n % size
  std::vector<std::uint8_t> m_block;   // what the decoder gives, before it goes into the window
  std::uint64_t m_produced = 0;        // the member's bytes decoded up to now
  std::uint64_t m_validFrom = 0;       // where the decoder last started: the window holds nothing before
  std::unique_ptr<ArchiveStream> m_stream;
  std::unique_ptr<archive::tcBitstream> m_bits;
  std::unique_ptr<archive::tcExploder> m_exploder;
  std::vector<RestartPoint> m_restartPoints;  // by position, the member's first byte not among them
  int m_starts = 0;
  std::uint64_t m_decodedBytes = 0;
};

}  // namespace zen::explorer
