/*
 * Extracts members one by one from a single opened archive into a folder, recording each failure
 * or note and going on to the next member. Each member passes a name check, an extent check, a
 * data-claim check and a same-file check before its OutputFile is opened. decodeMember then
 * streams into the file, which is committed only when decoding was complete. The stop flag is read
 * before each member and inside every block write.
 */
#include "archive/member_extraction.h"

#include <cstdio>
#include <memory>

#include "archive/data_claims.h"
#include "archive/member_decoding.h"
#include "archive/path_helpers.h"
#include "core/output_file.h"
#include "core/printable_text.h"
#include "core/regular_file.h"

namespace zen::archive {

std::string ExtractionSummary::text() const {
  std::string text = std::to_string(extracted) + " extracted, " + std::to_string(failed.size()) + " failed";
  // The "passed over" count appears only when there are notes; failures are listed before notes.
  if (!notes.empty()) text += ", " + std::to_string(notes.size()) + " passed over";
  if (stopped) text += " (stopped)";
  for (const Item& f : failed) text += "\n" + f.member + ": " + f.reason;
  for (const Item& n : notes) text += "\n" + n.member + ": " + n.reason;
  return text;
}

ExtractionSummary extractMembers(const std::string& archivePath, const std::vector<PakEntry>& members,
                                 const std::filesystem::path& folder, const std::atomic<bool>& stop,
                                 const std::function<void(std::size_t done)>& progress) {
  ExtractionSummary summary;
  std::uint64_t archiveSize = 0;
  const int fd = core::openRegularFile(archivePath, &archiveSize);
  // The FILE is closed by the unique_ptr on every return. A failed open gives a null pointer and
  // one failure, named after the archive.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> archive(fd >= 0 ? ::fdopen(fd, "rb") : nullptr, &std::fclose);
  if (!archive) {
    summary.failed.push_back({core::printableText(archivePath), "cannot be read"});
    return summary;
  }
  // Claims last for the whole run, so the first member to claim a range keeps it and any later
  // member whose range matches or overlaps it is judged against it.
  DataClaims claims;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (stop) {
      summary.stopped = true;
      break;
    }
    if (progress) progress(i);
    const PakEntry& entry = members[i];
    const std::string shown = core::printableText(entry.name);
    auto fail = [&](std::string reason) { summary.failed.push_back({shown, std::move(reason)}); };
    if (!isPlainFileName(entry.name)) {
      fail("its name would leave the folder");
      continue;
    }
    if (!memberDataInArchive(entry, archiveSize)) {
      fail(memberDecodeMessage({MemberDecodeOutcome::OutsideArchive}, entry, archiveSize));
      continue;
    }
    std::string other;
    const auto start = static_cast<std::uint64_t>(entry.offset);
    const DataClaims::Result claim =
        claims.claim(start, start + static_cast<std::uint64_t>(entry.packedSize), entry.name, other);
    if (claim == DataClaims::Result::Same) {
      summary.notes.push_back({shown, "shares its data with " + core::printableText(other) + ", not written again"});
      continue;
    }
    if (claim == DataClaims::Result::Overlapping) {
      fail("its data overlap those of " + core::printableText(other));
      continue;
    }
    const std::filesystem::path destination = folder / entry.name;
    // Checked by file identity, so a destination reached through another path to the archive is
    // refused too.
    if (isSameFile(destination.string(), archivePath)) {
      fail("it would replace the archive");
      continue;
    }
    core::OutputFile out(destination);
    if (!out.isOpen()) {
      fail("cannot be created: " + out.errorText());
      continue;
    }
    const MemberDecodeResult result = decodeMember(archive.get(), archiveSize, entry, [&](auto block) {
      // Returns false once stop is set or a write fails; either way decodeMember reports Stopped.
      return !stop && out.write(block);
    });
    // Tested after decoding, so a stop inside a member ends the run rather than being reported as
    // a write failure.
    if (stop) {
      summary.stopped = true;
      break;
    }
    // With stop not set, Stopped can come only from a failed write. A complete decode whose commit
    // fails is reported the same way.
    if (result.outcome == MemberDecodeOutcome::Stopped || (result.ok() && !out.commit())) {
      fail("cannot be written: " + out.errorText());
    } else if (!result.ok()) {
      // A broken or wrongly sized member leaves no file under its name.
      out.discard();
      fail(memberDecodeMessage(result, entry, archiveSize));
    } else {
      ++summary.extracted;
    }
  }
  return summary;
}

}  // namespace zen::archive
