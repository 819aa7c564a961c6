#pragma once
// One archive member decoded as a program reads it: a stored member copied,
// an imploded one exploded, each checked against its directory entry first
// (its data must lie inside the archive) and after (it must give exactly the
// original size). The bytes go to a sink in blocks, so nothing holds the
// member unless the caller does; a sink that returns false stops the work
// (a cancelled preview, a failed write).

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "archive/explode.h"
#include "archive/pak_directory.h"

namespace zen::archive {

enum class MemberDecodeOutcome {
  Complete,        // exactly the original size, and the stream ended cleanly
  OutsideArchive,  // the entry places the data (partly) outside the file, or gives a negative size
  CannotRead,      // the archive could not be read where the entry says
  DecodeError,     // the implode stream is broken: `produced` bytes came before the fault
  Short,           // the stream ended before the original size
  Longer,          // the stream goes on past the original size (only that much was given to the sink)
  Stopped,         // the sink refused a block
};

struct MemberDecodeResult {
  MemberDecodeOutcome outcome = MemberDecodeOutcome::Complete;
  std::uint64_t produced = 0;  // bytes handed to the sink
  ExplodeError error = ExplodeError::None;
  bool ok() const { return outcome == MemberDecodeOutcome::Complete; }
};

// Whether the entry's sizes are not negative and the bytes it claims lie in
// an archive of `archiveSize` bytes.
bool memberDataInArchive(const PakEntry& entry, std::uint64_t archiveSize);

using MemberSink = std::function<bool(std::span<const std::uint8_t>)>;

// Decodes `entry` of the open archive `archive` (whose length is
// `archiveSize`) into `sink`, never more than its original size. An imploded
// stream is read from its offset on for as long as it goes, as arcex does.
MemberDecodeResult decodeMember(std::FILE* archive, std::uint64_t archiveSize, const PakEntry& entry,
                                const MemberSink& sink);

// The first `n` decoded bytes of `entry` into `head` (all of it when it is
// shorter): what telling a member's kind needs. Only that much is read or
// decoded, whatever the member's size. Complete when `head` holds them all;
// else what went wrong, `head` keeping what came before.
MemberDecodeResult decodeMemberHead(std::FILE* archive, std::uint64_t archiveSize, const PakEntry& entry,
                                    std::size_t n, std::vector<std::uint8_t>& head);

// What went wrong, in words for the user ("" when complete); names no file.
std::string memberDecodeMessage(const MemberDecodeResult& result, const PakEntry& entry, std::uint64_t archiveSize);

}  // namespace zen::archive
