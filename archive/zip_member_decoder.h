#pragma once
// Decodes one ZIP member's data in blocks: stored (method 0), deflated (8,
// raw deflate through zlib) and DCL imploded (10, the project's decoder).
// Memory stays the same whatever sizes the headers claim: at most the
// stated uncompressed size is produced, and a member that would give more
// is refused.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>

#include "archive/overlapped_sink.h"
#include "archive/zip_directory.h"

namespace zen::archive {

enum class DecodeStatus {
  Ok,
  UnsupportedMethod,
  Encrypted,
  DataEndsEarly,  // the compressed data ran out before the member was whole
  BadData,        // the compressed data is damaged
  WrongSize,      // it decodes to another size than the header says
  CrcMismatch,
  WriteFailed     // the sink refused a block
};
const char* decodeStatusText(DecodeStatus status);

struct DecodeResult {
  DecodeStatus status = DecodeStatus::Ok;
  std::uint64_t produced = 0;
  std::uint32_t crc32 = 0;  // of what was produced
};

using BlockSink = std::function<bool(std::span<const std::uint8_t>)>;

// Reads the member's compressed bytes from `file` at `dataOffset` and hands
// what they decode to to `sink`. The CRC-32 is always checked, except a CRC
// of 0 on an imploded member: the explorer's ZIP wrapper layout computes none.
//
// With `overlapped`, the CRC-32 and `sink` run on its worker thread, one
// block behind the decoder; `sink` is called from that thread only.
DecodeResult decodeMember(std::FILE* file, std::uint64_t dataOffset, const ZipEntry& entry, const BlockSink& sink,
                          OverlappedSink* overlapped = nullptr);

}  // namespace zen::archive
