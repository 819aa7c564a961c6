/*
 * Decodes one archive member, either whole into a sink or just its first bytes into a vector, and
 * turns the outcome into words for the user. Both entry points check the entry's extent against
 * the archive size before seeking. A stored member is copied in blocks. An imploded one goes
 * through explodeStream: decodeMember gives a limit one byte past the original size so that a
 * stream that goes on can be told apart from one that ends exactly. memberDecodeMessage reads the
 * outcome, the produced count and the error that the entry points fill in.
 */
#include "archive/member_decoding.h"

#include <cerrno>
#include <vector>

#include "archive/byte_stream.h"

namespace zen::archive {
namespace {

constexpr std::size_t kCopyBlock = 256 * 1024;

// Reads `size` bytes from the current position. The buffer is min(size, 256 KiB), so a 10-byte
// member gets a 10-byte buffer and a 1 MiB member four full passes. A size of zero copies nothing
// and is Complete.
MemberDecodeResult copyStored(std::FILE* archive, std::uint64_t size, const MemberSink& sink) {
  MemberDecodeResult result;
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(size, kCopyBlock)));
  while (result.produced < size) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size - result.produced, block.size()));
    // `produced` counts only blocks the sink has taken, so a short read or a refusal reports the
    // bytes delivered before it, not the block that failed.
    if (std::fread(block.data(), 1, n, archive) != n) return {MemberDecodeOutcome::CannotRead, result.produced};
    if (!sink(std::span(block).first(n))) return {MemberDecodeOutcome::Stopped, result.produced};
    result.produced += n;
  }
  return result;
}

}  // namespace

// The stream of an imploded member may run on past its packed size (readers
// of the format always read on), but it must start inside the file, and the
// bytes the entry claims must lie there too.
bool memberDataInArchive(const PakEntry& entry, std::uint64_t archiveSize) {
  // The casts are reached only once all three fields are known not to be negative, and two values
  // below 2^63 cannot wrap when added as uint64. The original size is checked for sign but takes
  // no part in the extent.
  return entry.offset >= 0 && entry.packedSize >= 0 && entry.originalSize >= 0 &&
         static_cast<std::uint64_t>(entry.offset) + static_cast<std::uint64_t>(entry.packedSize) <= archiveSize;
}

MemberDecodeResult decodeMember(std::FILE* archive, std::uint64_t archiveSize, const PakEntry& entry,
                                const MemberSink& sink) {
  if (!memberDataInArchive(entry, archiveSize)) return {MemberDecodeOutcome::OutsideArchive};
  if (std::fseek(archive, entry.offset, SEEK_SET) != 0) return {MemberDecodeOutcome::CannotRead};
  const auto originalSize = static_cast<std::uint64_t>(entry.originalSize);
  // A stored member is copied for its original size, read from the entry's offset on.
  if (entry.isStored()) return copyStored(archive, originalSize, sink);

  // One byte more than the directory gives tells a stream that goes on.
  FileStream source(archive);
  MemberDecodeResult result;
  bool longer = false;
  // With an original size of 100, the limit is 101. A 101-byte block gives room 100: the sink gets
  // 100 bytes, `longer` is set, and returning false ends decoding. A later block after exactly 100
  // bytes gets room 0 and also counts as longer.
  const ExplodeResult exploded = explodeStream(source, originalSize + 1, [&](std::span<const std::uint8_t> block) {
    const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), originalSize - result.produced));
    longer = room < block.size();
    if (room && !sink(block.first(room))) return false;
    result.produced += room;
    return !longer;
  });
  result.error = exploded.error;
  // Longer is tested before sinkStopped because the lambda itself returns false when it cuts off a
  // longer stream. Short is chosen only when the decoder reported no error.
  if (longer) result.outcome = MemberDecodeOutcome::Longer;
  else if (exploded.sinkStopped) result.outcome = MemberDecodeOutcome::Stopped;
  else if (exploded.error != ExplodeError::None) result.outcome = MemberDecodeOutcome::DecodeError;
  else if (result.produced < originalSize) result.outcome = MemberDecodeOutcome::Short;
  return result;
}

MemberDecodeResult decodeMemberHead(std::FILE* archive, std::uint64_t archiveSize, const PakEntry& entry,
                                    std::size_t n, std::vector<std::uint8_t>& head) {
  // Cleared first, so on every outcome `head` holds only bytes from this call.
  head.clear();
  if (!memberDataInArchive(entry, archiveSize)) return {MemberDecodeOutcome::OutsideArchive};
  const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(n, static_cast<std::uint64_t>(entry.originalSize)));
  // When `n` is 0 or the member is empty, this returns Complete with nothing read and no seek.
  if (size == 0) return {};
  if (std::fseek(archive, entry.offset, SEEK_SET) != 0) return {MemberDecodeOutcome::CannotRead};
  if (entry.isStored()) {  // read directly: copying would read a whole block of the member
    head.resize(size);
    // Shrunk to what fread delivered, so a short read still leaves the bytes that came.
    head.resize(std::fread(head.data(), 1, size, archive));
    if (head.size() != size) return {MemberDecodeOutcome::CannotRead, head.size()};
    return {MemberDecodeOutcome::Complete, size};
  }
  // Decoded with the head's size as the limit: the decoder fills a block as
  // large as its limit before handing any of it on.
  FileStream source(archive);
  const ExplodeResult exploded = explodeStream(source, size, [&](std::span<const std::uint8_t> block) {
    head.insert(head.end(), block.begin(), block.end());
    return true;
  });
  // Complete only when exactly `size` bytes arrived; otherwise a decoder error outranks a plain
  // early end.
  if (head.size() == size) return {MemberDecodeOutcome::Complete, size};
  return {exploded.error != ExplodeError::None ? MemberDecodeOutcome::DecodeError : MemberDecodeOutcome::Short,
          head.size(), exploded.error};
}

std::string memberDecodeMessage(const MemberDecodeResult& result, const PakEntry& entry, std::uint64_t archiveSize) {
  const std::string original = std::to_string(entry.originalSize);
  switch (result.outcome) {
    case MemberDecodeOutcome::Complete:
    // Stopped gives no message, like Complete; the reason belongs to whoever owned the sink.
    case MemberDecodeOutcome::Stopped: return "";
    case MemberDecodeOutcome::OutsideArchive:
      // These are the same two tests memberDataInArchive makes, telling negative fields apart from
      // an extent that ends past the file.
      if (entry.offset < 0 || entry.packedSize < 0 || entry.originalSize < 0)
        return "Its directory entry lies: a negative offset or size";
      return "Its directory entry lies: " + std::to_string(entry.packedSize) + " bytes at offset " +
             std::to_string(entry.offset) + " end past the archive's " + std::to_string(archiveSize) + " bytes";
    case MemberDecodeOutcome::CannotRead: return "The archive cannot be read where its directory entry says";
    case MemberDecodeOutcome::DecodeError: {
      std::string message(explodeErrorMessage(result.error));
      return message + " (" + std::to_string(result.produced) + " bytes decoded before the fault)";
    }
    case MemberDecodeOutcome::Short:
      return "The stream ends after " + std::to_string(result.produced) + " of the " + original +
             " bytes its directory entry gives";
    case MemberDecodeOutcome::Longer:
      return "It decodes to more than the " + original + " bytes its directory entry gives; only those are kept";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

}  // namespace zen::archive
