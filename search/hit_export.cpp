/*
 * Writes each hit that was not skipped to a new file in one folder. Its bytes go from readHitBytes
 * into an OutputFile, which is committed only when both reading and writing succeeded. Each
 * failure becomes one text line.
 */
#include "search/hit_export.h"

#include <cstring>
#include <filesystem>
#include <set>

#include "archive/pak_file.h"
#include "core/output_file.h"
#include "search/hit_bytes.h"

namespace zen::search {
namespace {

namespace fs = std::filesystem;

std::string itemName(const SearchHit& hit) {
  const std::string name = archive::proposedFileName(hit.members.empty() ? hit.path : hit.members.back());
  return name.empty() ? "member" : name;
}

// `name`, or the first of "stem (2).ext", "stem (3).ext", ... that is free in the folder.
std::string freeName(const fs::path& folder, const std::string& name, std::set<std::string>& used) {
  // Split at the last dot, with a leading dot kept in the stem: "a.tar.gz" becomes "a.tar (2).gz"
  // and ".cfg" becomes ".cfg (2)".
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string extension = stem.size() == name.size() ? "" : name.substr(stem.size());
  std::string candidate = name;
  std::error_code error;
  // A name is taken if it was chosen earlier in this export or if anything, even a dangling link,
  // is at that path.
  for (int n = 2; used.count(candidate) || fs::symlink_status(folder / candidate, error).type() != fs::file_type::not_found; ++n)
    candidate = stem + " (" + std::to_string(n) + ")" + extension;
  used.insert(candidate);
  return candidate;
}

// The file path followed by each member after " > ".
std::string shown(const SearchHit& hit) {
  std::string text = hit.path;
  for (const std::string& member : hit.members) text += " > " + member;
  return text;
}

}  // namespace

ExportedHits exportHits(const std::vector<SearchHit>& hits, const std::string& folder, const SearchLimits& limits) {
  ExportedHits result;
  std::set<std::string> used;
  for (const SearchHit& hit : hits) {
    if (!hit.skipped.empty()) continue;
    const fs::path path = fs::path(folder) / freeName(folder, itemName(hit), used);
    core::OutputFile out(path);
    std::string problem;
    if (out.isOpen()) {
      bool written = true;
      // written keeps the last write's result; a failed write makes the sink return false, which
      // ends the read.
      problem = readHitBytes(hit, [&](std::span<const std::uint8_t> block) { return written = out.write(block); }, limits);
      // A write or commit failure replaces any read problem, and the file is committed only when
      // nothing went wrong.
      if (!written || (problem.empty() && !out.commit())) problem = std::string("cannot be written: ") + std::strerror(out.error());
    } else {
      problem = std::string("cannot be written: ") + std::strerror(out.error());
    }
    if (problem.empty()) result.paths.push_back(path.string());
    else result.problems += shown(hit) + ": " + problem + "\n";
  }
  return result;
}

}  // namespace zen::search
