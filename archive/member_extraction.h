#pragma once
// Extracting chosen members of an archive, decoded, into one folder: each
// under its own name, through a temporary file that takes the name only when
// the member decoded whole. A name that could leave the folder, a member
// whose data another member has already taken (an alias is passed over with
// a note, a partial overlap fails), a directory entry that lies and a broken
// stream each fail that member alone, with the reason. The caller may stop
// the run between members and inside a long one.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/pak_directory.h"

namespace zen::archive {

struct ExtractionSummary {
  struct Item {
    std::string member;  // printable
    std::string reason;
  };
  std::uint64_t extracted = 0;
  std::vector<Item> failed;
  std::vector<Item> notes;  // passed over, with the reason
  bool stopped = false;     // the caller stopped the run

  // "3 extracted, 1 failed", then a line for each failure and note.
  std::string text() const;
};

// Extracts `members` (entries of the archive at `archivePath`) into
// `folder`. `progress` is called before each member with how many are done.
ExtractionSummary extractMembers(const std::string& archivePath, const std::vector<PakEntry>& members,
                                 const std::filesystem::path& folder, const std::atomic<bool>& stop,
                                 const std::function<void(std::size_t done)>& progress);

}  // namespace zen::archive
