/*
 * Imports standard files into an existing PAK archive in one edit. For each item it finds the
 * member the item replaces, builds the new bytes, and then replaces or adds the member. The new
 * bytes are either the file's own or a conversion that is given the old member's bytes. Members
 * whose new bytes equal the old ones, and WAVs that still hold the sound of their member, are
 * counted as unchanged and not touched. The edit is written only when no failure happened anywhere
 * and at least one change was made; otherwise the change list is cleared.
 */
#include "convert/import_into_archive.h"

#include "archive/pak_edit.h"
#include "convert/import_items.h"
#include "core/printable_text.h"
#include "core/whole_file.h"
#include "sound/sound_conversion.h"

namespace zen::convert {

namespace {

// The largest member decoded to compare with what replaces it, and to give a
// picture what it lacks.
constexpr std::uint64_t kMaxMemberCompared = std::uint64_t{256} << 20;

// The entry an item puts its bytes in: the member of its game name, or of
// the file's name without its last extension (a member without one of its
// own, exported as "NOEXT.png"). Nothing when the archive has none; a
// message when several members have the name.
std::optional<std::size_t> memberOf(const archive::PakEdit& edit, const ImportItem& item, std::string& problem) {
  // The game name is tried first, and the file's stem only when that finds nothing: "NOEXT.png"
  // gives "NOEXT.btm" and then "NOEXT". A file taken as it is tries only its own name.
  std::vector<std::string> names{item.gameName};
  if (!item.asIs) names.push_back(item.file.stem().string());
  for (const std::string& name : names) {
    const std::vector<std::size_t> found = edit.find(name);
    // Several members with one name stop the search at once, even if the other name would have
    // matched uniquely.
    if (found.size() > 1) {
      problem = std::to_string(found.size()) + " members are named " + name + "; cannot tell which is meant";
      return std::nullopt;
    }
    if (!found.empty()) return found[0];
  }
  return std::nullopt;
}

// A WAV export wrote that nobody changed: encoding it again would change the
// member's bytes (the codec is not exact) and not its sound.
bool wavIsUnchanged(const std::filesystem::path& wav, std::span<const std::uint8_t> effect) {
  std::vector<std::uint8_t> bytes;
  std::string unused;
  // If the WAV cannot be read, it counts as changed, so it goes on to importFile, which reports
  // its own error.
  return core::readFileLimited(wav, kMaxImportFileSize, bytes, unused) && sound::wavIsSoundOf(bytes, effect);
}

}  // namespace

ArchiveImportSummary importIntoArchive(const std::string& archivePath, const std::vector<std::string>& files,
                                       const ImportOptions& options) {
  ArchiveImportSummary summary;
  RunSummary& run = summary.run;
  std::string problem;
  std::unique_ptr<archive::PakEdit> edit = archive::PakEdit::open(archivePath, problem);
  if (!edit) {
    run.failures.push_back({archivePath, problem});
    return summary;
  }

  // Failures from reading folders land in run.failures too, so they also keep the archive from
  // being written.
  for (const ImportItem& item : importItems(files, options, run.notes, run.failures)) {
    const std::string given = item.file.string();
    const auto fail = [&](const std::string& why) { run.failures.push_back({given, why}); };
    // `problem` is shared by every step and every item, so it is cleared before each item.
    problem.clear();
    const std::optional<std::size_t> member = memberOf(*edit, item, problem);
    if (!problem.empty()) {
      fail(problem);
      continue;
    }
    std::vector<std::uint8_t> old;
    // The old member is read only when one exists, up to kMaxMemberCompared; an unreadable member
    // fails the file that would replace it.
    if (member && !edit->readOpened(*member, old, problem, kMaxMemberCompared)) {
      fail("the member it replaces: " + problem);
      continue;
    }

    std::vector<std::uint8_t> bytes;
    // An existing member keeps its name as stored in the archive, not the name derived from the
    // file.
    std::string name = member ? edit->entries()[*member].name : item.gameName;
    if (item.asIs) {
      if (!core::readFileLimited(item.file, kMaxImportFileSize, bytes, problem)) {
        fail(problem);
        continue;
      }
      // A copied file is counted here before the comparison, so one equal to its member counts as
      // both copied and unchanged.
      ++run.copied;
    } else if (member && item.file.extension() == ".wav" && wavIsUnchanged(item.file, old)) {
      ++summary.unchanged;
      continue;
    } else {
      // The old bytes are passed only when a member exists; a new member's picture has nothing to
      // take missing parts from.
      ImportedFile imported = importFile(item.file, options, member ? std::optional(std::span<const std::uint8_t>(old)) : std::nullopt);
      if (imported.outcome == ImportedFile::Outcome::PassedOver) {
        run.notes.push_back({given, imported.why});
        continue;
      }
      if (imported.outcome == ImportedFile::Outcome::Failed) {
        fail(imported.why);
        continue;
      }
      if (!imported.conversion.note.empty()) run.notes.push_back({given, imported.conversion.note});
      // The converted game file is a single piece, so the first piece is taken; at() throws if
      // there is none.
      bytes = std::move(imported.conversion.files.at(0).bytes);
      ++run.converted;
    }
    if (member && bytes == old) {
      ++summary.unchanged;
      continue;
    }
    const std::string shown = core::printableText(name);
    if (member) {
      problem = edit->replace(*member, archive::MemberContent::bytes(std::move(bytes), given));
      summary.changes.push_back("replaced " + shown + " from " + given);
    } else {
      problem = edit->add(name, archive::MemberContent::bytes(std::move(bytes), given));
      summary.changes.push_back("added " + shown + " from " + given);
    }
    // A refused replace or add removes the change line just pushed, so `changes` lists only edits
    // the archive accepted.
    if (!problem.empty()) {
      summary.changes.pop_back();
      fail(problem);
    }
  }

  // Any failure, from any item or from gathering the items, leaves the archive as it was.
  if (!run.failures.empty() || summary.changes.empty()) {
    summary.changes.clear();
    return summary;
  }
  const archive::PakEdit::WriteResult result = edit->write();
  if (!result.ok()) {
    summary.changes.clear();
    run.failures.push_back({archivePath, result.problem});
    return summary;
  }
  summary.written = true;
  return summary;
}

std::string archiveImportText(const std::string& archivePath, const ArchiveImportSummary& summary) {
  std::string text = summaryText(summary.run);
  std::string changes;
  for (const std::string& change : summary.changes) changes += core::printableText(change) + "\n";
  // The change lines go right after the first line of summaryText, its counts. If there were no
  // newline, npos + 1 wraps to 0 and they would go first.
  text.insert(text.find('\n') + 1, changes);
  const std::string archive = core::printableText(archivePath);
  if (summary.written)
    text += archive + ": " + std::to_string(summary.changes.size()) + " members changed, " +
            std::to_string(summary.unchanged) + " unchanged\n";
  else if (!summary.run.failures.empty())
    text += archive + ": nothing written, the archive is as it was\n";
  else
    text += archive + ": nothing changed\n";
  return text;
}

}  // namespace zen::convert
