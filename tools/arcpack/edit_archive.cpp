/*
 * Edits an existing archive in place through PakEdit. editArchive opens it and refuses any name
 * that is requested twice. It then stages each request with stage, which picks add or replace for
 * a Put and finds the single existing member for a delete or rename. Unless this is a dry run, the
 * archive is written once. Each change is then printed on one line, with sizes taken from the
 * write's packed results matched by entry index, and a summary follows. Any failure sends one
 * message to err and returns 1 before anything is printed on out.
 */
#include "tools/arcpack/edit_archive.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "archive/path_helpers.h"
#include "core/printable_text.h"

namespace zen::arcpack {

namespace {

using archive::PakEdit;

// Every member name or file path put into a message goes through here.
std::string shown(const std::string& name) { return core::printableText(name); }

// What one staged change is, for the lines printed before and after writing.
struct Staged {
  EditRequest request;
  std::size_t entry = 0;
  bool added = false;
};

// Returns an empty string on success, else the reason. `staged` is filled for the report line
// printed later. A name matching more than one member is refused for every kind of request.
std::string stage(PakEdit& edit, const EditRequest& r, const archive::PackChoice& choice, Staged& staged) {
  staged.request = r;
  const std::vector<std::size_t> found = edit.find(r.name);
  if (found.size() > 1)
    return std::to_string(found.size()) + " members are named " + shown(r.name) + "; arcpack cannot tell which is meant";
  if (r.kind == EditRequest::Kind::Put) {
    struct stat info{};
    if (::stat(r.file.c_str(), &info) != 0) return "cannot read " + r.file + ": " + std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return r.file + " is not a file";
    // For an added member the entry is taken as entries().size() before the add, so with 5 entries
    // the new one is looked up as entry 5 among the packed results.
    staged.added = found.empty();
    staged.entry = found.empty() ? edit.entries().size() : found[0];
    return found.empty() ? edit.add(r.name, archive::MemberContent::file(r.file), choice)
                         : edit.replace(found[0], archive::MemberContent::file(r.file), choice);
  }
  // Delete and Rename both need exactly one existing member to act on.
  if (found.empty()) return "no member is named " + shown(r.name);
  staged.entry = found[0];
  return r.kind == EditRequest::Kind::Delete ? edit.remove(found[0]) : edit.rename(found[0], r.newName);
}

// A dictionary size of 0 marks a member that was stored rather than imploded.
std::string packing(const PakEdit::PackedMember& m) {
  if (m.dictionarySize == 0) return "stored";
  return "imploded (dictionary " + std::to_string(m.dictionarySize) + ") to " + std::to_string(m.packedSize) + " bytes";
}

}  // namespace

EditRequest putRequest(const std::string& argument) {
  const std::size_t equals = argument.find('=');
  // find('/') gives npos when there is no slash, and npos is larger than any position. So
  // "x=dir/f" splits into name "x" and file "dir/f", while "dir/a=b" is a plain file named by
  // GetFileName.
  if (equals != std::string::npos && argument.find('/') > equals)
    return {EditRequest::Kind::Put, argument.substr(0, equals), argument.substr(equals + 1), {}};
  return {EditRequest::Kind::Put, archive::GetFileName(argument), argument, {}};
}

int editArchive(const std::string& archivePath, const std::vector<EditRequest>& requests, const EditOptions& options,
                std::FILE* out, std::FILE* err) {
  const auto fail = [&](const std::string& problem) {
    std::fprintf(err, "arcpack: %s\n", problem.c_str());
    return 1;
  };
  std::string problem;
  std::unique_ptr<PakEdit> edit = PakEdit::open(archivePath, problem);
  if (!edit) return fail(problem);

  // Each member is named once: two requests for one member would leave the
  // second silently undoing the first.
  std::set<std::string> requested;
  std::vector<Staged> staged;
  for (const EditRequest& r : requests) {
    // A Rename also reserves its new name, so renaming a to b while another request names b fails
    // here. Nothing has been written at that point.
    if (!requested.insert(r.name).second) return fail(archivePath + ": " + shown(r.name) + " is named twice");
    if (r.kind == EditRequest::Kind::Rename && !requested.insert(r.newName).second)
      return fail(archivePath + ": " + shown(r.newName) + " is named twice");
    Staged s;
    // Staging stops at the first refused request and the archive is left unwritten.
    if (std::string why = stage(*edit, r, options.choice, s); !why.empty()) return fail(archivePath + ": " + why);
    staged.push_back(std::move(s));
  }

  std::map<std::string, int> counts;
  // The counts are tallied as lines are printed, so the summary must come after the loop that
  // prints them.
  const auto line = [&](const Staged& s, const PakEdit::PackedMember* packed) {
    const EditRequest& r = s.request;
    const std::string would = options.dryRun ? "would " : "";
    std::string text;
    switch (r.kind) {
      case EditRequest::Kind::Put: {
        const std::string verb = s.added ? (options.dryRun ? "add" : "added") : (options.dryRun ? "replace" : "replaced");
        ++counts[s.added ? "added" : "replaced"];
        text = verb + " " + shown(r.name) + " from " + shown(r.file);
        if (packed) text += ": " + std::to_string(packed->originalSize) + " bytes, " + packing(*packed);
        break;
      }
      case EditRequest::Kind::Delete:
        ++counts["deleted"];
        text = (options.dryRun ? "delete " : "deleted ") + shown(r.name);
        break;
      case EditRequest::Kind::Rename:
        ++counts["renamed"];
        text = (options.dryRun ? "rename " : "renamed ") + shown(r.name) + " to " + shown(r.newName);
        break;
    }
    std::fprintf(out, "%s%s\n", would.c_str(), text.c_str());
  };

  // On a dry run this stays empty, so Put lines show no sizes.
  std::map<std::size_t, PakEdit::PackedMember> packed;
  std::uint64_t size = 0;
  if (!options.dryRun) {
    const PakEdit::WriteResult result = edit->write();
    if (!result.ok()) return fail(result.problem);
    for (const PakEdit::PackedMember& m : result.packed) packed[m.entry] = m;
    size = result.archiveSize;
  }
  for (const Staged& s : staged) {
    const auto p = packed.find(s.entry);
    // A staged entry with no packed result gets nullptr, and its Put line then omits sizes.
    line(s, p == packed.end() ? nullptr : &p->second);
  }

  std::string summary;
  // The order is fixed and zero counts are left out; for example, 2 added and 1 deleted gives "2
  // added, 1 deleted".
  for (const char* what : {"replaced", "added", "deleted", "renamed"})
    if (counts[what]) summary += (summary.empty() ? "" : ", ") + std::to_string(counts[what]) + " " + what;
  std::size_t members = 0;
  // Only entries not marked deleted count as members; on a dry run this count is not printed.
  for (const PakEdit::Entry& e : edit->entries()) members += !e.deleted;
  if (options.dryRun)
    std::fprintf(out, "%s: %s; nothing written (dry run)\n", archivePath.c_str(), summary.c_str());
  else
    std::fprintf(out, "%s: %s; %zu members, %llu bytes\n", archivePath.c_str(), summary.c_str(), members,
                 static_cast<unsigned long long>(size));
  return 0;
}

}  // namespace zen::arcpack
