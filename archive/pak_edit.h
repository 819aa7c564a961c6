#pragma once
// Editing a PAK archive in place. Changes are staged against the archive as
// it was opened (a member's content replaced, a member added, deleted or
// renamed) and written at once, as a new archive that takes the old one's
// name.
//
// Whatever no change touches is carried over byte for byte: the header (its
// two uninterpreted words too), the directory order, and the packed bytes of
// every member whose content stays, copied without being decoded. The data
// of those members is carried as runs: stretches of the old file that
// coincide (entries sharing their data) or overlap form one run, copied once
// and placed where the first entry using it comes in directory order, so
// aliases stay aliases and overlaps stay overlaps. Replaced and added
// members are packed at their places. Bytes that no entry uses (the data of
// deleted members, gaps) are left behind.
//
// The new archive is written to an unnamed file beside the old one, synced
// and renamed over it: on disk the archive is at every moment the whole old
// one or the whole new one, and a writer killed midway leaves no file.

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/pak_directory.h"

namespace zen::archive {

// How a replaced or added member is packed. Whatever is asked, an implode
// stream that would not be smaller than the content gives way to the content
// stored (equal sizes mean "stored" to every reader).
struct PackChoice {
  enum class Method {
    AsBefore,  // a replaced member as the old one was (stored stays stored; imploded keeps its
               // stream's dictionary size); an added member imploded
    Stored,
    Imploded,
  };
  Method method = Method::AsBefore;
  unsigned dictionarySize = 0;  // 1024, 2048 or 4096 when imploded; 0: the old stream's, else 4096
  bool smallest = false;        // implode for the smallest stream, several times more slowly
};

// A member's new content. It is read only when the archive is written, one
// member after another, so at most one replaced member is in memory at once.
class MemberContent {
 public:
  // Makes the bytes when they are needed (a conversion); false, with the
  // reason in `problem`, when they cannot be made.
  using Producer = std::function<bool(std::vector<std::uint8_t>& bytes, std::string& problem)>;

  // A file, read as the archive is written. The sizes written are those of
  // the bytes read, whatever the file's size said before.
  static MemberContent file(std::string path);
  static MemberContent bytes(std::vector<std::uint8_t> bytes, std::string description);
  static MemberContent produced(Producer make, std::string description);

  // The file's path, or what the caller said the content is.
  const std::string& description() const { return m_description; }
  const std::string& path() const { return m_path; }  // empty unless a file
  bool isFile() const { return !m_path.empty(); }
  // Makes the bytes of content given as bytes or produced.
  bool make(std::vector<std::uint8_t>& bytes, std::string& problem) const;

 private:
  std::string m_path;
  std::string m_description;
  Producer m_make;
};

// What is wrong with `name` as the name of a new or renamed member, or empty:
// names are 1 to 127 bytes without "/", "\" or NUL. Names already in an
// archive are kept as they are, whatever they hold.
std::string memberNameProblem(std::string_view name);

// The dictionary size an implode stream starts with (its second byte), or 0
// when its first two bytes are no valid start.
unsigned implodeDictionarySize(std::span<const std::uint8_t> streamStart);

class PakEdit {
 public:
  // One entry of the archive being edited, in the new directory's order.
  struct Entry {
    std::string name;                   // as it will be written
    std::optional<std::size_t> opened;  // its place in the directory as opened; none when added
    bool deleted = false;
    bool renamed = false;
    std::optional<MemberContent> content;  // new content; none while the old one stays
    PackChoice choice;
    bool carried() const { return !deleted && !content; }
  };

  // What became of a member whose content was written.
  struct PackedMember {
    std::size_t entry = 0;
    std::string name;
    std::uint32_t packedSize = 0;
    std::uint32_t originalSize = 0;
    unsigned dictionarySize = 0;  // 0 when stored
  };

  struct WriteOptions {
    // Called as the work goes on; returning false cancels it, leaving the
    // old archive and no temporary file.
    std::function<bool(std::uint64_t done, std::uint64_t total)> progress;
    // Write even over an archive another program put in the old one's place.
    bool overReplacedArchive = false;
    // Called with the new archive's size each time bytes are added to it (the
    // crash tests stop the writer here).
    std::function<void(std::uint64_t written)> onWritten;
  };

  struct WriteResult {
    bool ok() const { return problem.empty(); }
    std::string problem;  // empty when the new archive is in place
    bool cancelled = false;
    std::vector<PackedMember> packed;
    std::uint64_t archiveSize = 0;
  };

  // Opens `path` for editing; nothing, with `problem` saying why, when it
  // cannot be read or is no PAK archive, and when it is a symbolic link or
  // has other names (hard links): writing it anew would part those names from
  // the new archive.
  static std::unique_ptr<PakEdit> open(const std::string& path, std::string& problem);
  ~PakEdit();
  PakEdit(const PakEdit&) = delete;
  PakEdit& operator=(const PakEdit&) = delete;

  const std::string& path() const { return m_path; }
  const PakHeader& header() const { return m_header; }
  // The directory as opened, and whether it ended before its entry count.
  const std::vector<PakEntry>& openedEntries() const { return m_opened; }
  bool directoryTruncated() const { return m_truncated; }
  std::uint64_t openedSize() const { return static_cast<std::uint64_t>(m_openedStat.st_size); }

  const std::vector<Entry>& entries() const { return m_entries; }
  // The decoded bytes of entry `entry` as the archive held it when opened;
  // false, with the reason, when it cannot be decoded or is larger than `limit`.
  bool readOpened(std::size_t entry, std::vector<std::uint8_t>& bytes, std::string& problem,
                  std::uint64_t limit) const;
  // The entries not deleted that are named `name`.
  std::vector<std::size_t> find(std::string_view name) const;

  // Each stages one change and says what is wrong instead, changing nothing.
  std::string replace(std::size_t entry, MemberContent content, PackChoice choice = {});
  std::string add(std::string name, MemberContent content, PackChoice choice = {});
  std::string remove(std::size_t entry);
  std::string rename(std::size_t entry, std::string name);
  bool hasChanges() const;

  // Whether the archive on disk is still the one opened.
  enum class DiskState {
    Unchanged,
    Replaced,       // another file has its name now; the one opened is intact
    ChangedInPlace, // the file opened was written since
    Gone,
  };
  DiskState diskState() const;

  // Writes the new archive over the old one. Nothing is written (and the old
  // archive stays) when a carried entry's data lies outside the file, the
  // directory was cut short, the archive changed on disk, the result would
  // pass the format's 2 GiB, or any content cannot be read. The edit is spent
  // afterwards: open the archive again to go on editing.
  WriteResult write(const WriteOptions& options);
  WriteResult write() { return write(WriteOptions()); }

 private:
  PakEdit() = default;
  std::string checkIndex(std::size_t entry) const;
  std::string nameInUse(std::string_view name, std::size_t except) const;

  std::string m_path;
  std::FILE* m_file = nullptr;
  struct stat m_openedStat{};
  PakHeader m_header;
  std::vector<PakEntry> m_opened;
  bool m_truncated = false;
  std::vector<Entry> m_entries;
  bool m_spent = false;
};

}  // namespace zen::archive
