#pragma once
// The archives open inside an archive: the loose archive the file list
// chose, and below it a stack of levels, each a member decoded whole into an
// in-memory file and listed as a loose archive is. A PAK member is listed as
// it is; a ZIP member (the wrapper "save member" writes, or any ZIP) is made
// into an in-memory PAK of its members, so that the member list, previews,
// saving, extracting and exporting read every level as they read a PAK
// file, by its /proc/self/fd path.
//
// Archives that would nest without end are refused with a reason for the
// user: no more than kMaxDepth levels, all of them together within a budget
// of bytes held, and no member whose bytes are those of an archive it is
// inside (an archive that contains itself).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/pak_directory.h"
#include "explorer/memory_file.h"

namespace zen::explorer {

class ArchiveNesting {
 public:
  static constexpr int kMaxDepth = 8;
  static constexpr std::uint64_t kDefaultBudget = std::uint64_t{512} << 20;

  explicit ArchiveNesting(std::uint64_t budget = kDefaultBudget) : m_budget(budget) {}

  // Begins at the loose archive `path`, shown as `name`; no level is open.
  // The archive is opened now: a member is compared with the file opened,
  // never with what the name holds later.
  void start(std::string path, std::string name);
  // Forgets the loose archive and every level.
  void clear();

  bool nested() const { return !m_levels.empty(); }
  int depth() const { return static_cast<int>(m_levels.size()); }
  // The archive the member list shows: the loose archive's path, or the
  // deepest level's in-memory file.
  std::string listedPath() const;
  // The names from the loose archive down to the deepest level.
  std::vector<std::string> chain() const;
  // The bytes all levels hold in memory.
  std::uint64_t held() const;

  // Opens `entry` of the archive listed now, decoded whole into `bytes`
  // (`size` bytes), as the next level. "" when it is open; else why not.
  std::string enter(const archive::PakEntry& entry, SharedFd bytes, std::uint64_t size);
  // Closes the levels below `depth` (0: back to the loose archive). The
  // entry of the archive the last closed level was, in the one now listed.
  std::optional<archive::PakEntry> leaveTo(int depth);

  // Whether the bytes of `file` look like an archive a level can list: a
  // PAK by its header, or a ZIP archive.
  static bool isNestableArchive(int fd, const std::string& name);

 private:
  struct Level {
    archive::PakEntry entry;  // its place in the archive above it
    SharedFd bytes;           // the member as decoded
    std::uint64_t size = 0;
    SharedFd listed;          // what the list shows: `bytes`, or the PAK made of a ZIP
    std::uint64_t listedSize = 0;
  };
  // The ancestor whose bytes are those of `fd` (`size` bytes), if any.
  std::optional<std::string> sameAsAncestor(int fd, std::uint64_t size) const;

  std::uint64_t m_budget;
  std::string m_rootPath, m_rootName;
  SharedFd m_root;  // the loose archive as opened when the first level opened
  std::uint64_t m_rootSize = 0;
  std::vector<Level> m_levels;
};

}  // namespace zen::explorer
