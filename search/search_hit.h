#pragma once
// One result of a search: a loose file, or a member inside an archive (or
// inside an archive that is itself a member), or an item the search had to
// skip, with the reason.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/file_category.h"

namespace zen::search {

struct SearchHit {
  std::string path;                  // the file, as the file system's bytes
  std::vector<std::string> members;  // member names from the file inwards; empty for the file itself
  core::FileCategory category = core::FileCategory::Other;
  std::uint64_t size = 0;               // the file's or the decoded member's
  std::optional<std::uint64_t> offset;  // where the content first matched, in the decoded bytes
  std::string skipped;                  // not empty: the item was not (wholly) searched, and why
};

// Where a search hands its results; see FolderSearch for the threads it is called on.
using HitSink = std::function<void(SearchHit)>;

// What keeps a search of hostile archives bounded.
struct SearchLimits {
  // The longest chain of archives inside archives searched: a file's members
  // are level 1, the members of an archive among them level 2, and so on.
  unsigned depth = 8;
  // Bytes of nested archives held decoded in memory at once, in one file's search.
  std::uint64_t nestedMemory = 128ull << 20;
  // Bytes decoded from archives nested in one file, in all (every member
  // counts at least kNestedMemberCost): a file whose nested archives name
  // their members over and over stops here.
  std::uint64_t nestedWork = 4ull << 30;
  // Worker threads; 0 for one per usable core.
  unsigned threads = 0;
  // Levels of folders below the root walked.
  unsigned folderDepth = 256;
};

inline constexpr std::uint64_t kNestedMemberCost = 256;

}  // namespace zen::search
