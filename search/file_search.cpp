/*
 * Searches one open file by name, category and optional content, and reports each hit or skipped
 * part through the sink. A PAK archive is not scanned itself: its directory is walked, each
 * member's head is decoded to classify it, and nested PAK archives are decoded whole into memory
 * and searched the same way. The chain of member names grows and shrinks around each member, so
 * every report names where it is. Nesting depth, memory held, total nested work and archives that
 * contain themselves are all bounded or caught.
 */
#include "search/file_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "archive/byte_stream.h"
#include "archive/explode.h"
#include "archive/member_decoding.h"
#include "archive/pak_directory.h"
#include "core/file_kind.h"
#include "search/content_scanner.h"

namespace zen::search {
namespace {

using archive::MemberDecodeOutcome;
using archive::MemberDecodeResult;
using archive::PakEntry;
using core::FileCategory;
using Bytes = std::vector<std::uint8_t>;
using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

constexpr std::size_t kReadBlock = 256 * 1024;

// FNV-1a: tells a nested archive's bytes from its ancestors' (with the size).
struct Fingerprint {
  // Size and hash together: two byte runs with equal length and equal hash count as the same
  // archive.
  std::uint64_t size = 0, hash = 0xcbf29ce484222325ull;
  void add(std::span<const std::uint8_t> bytes) {
    // Xor then multiply, wrapping modulo 2^64.
    for (std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3ull;
    size += bytes.size();
  }
  friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};

// Reads `fd` from `offset` on in blocks into `sink` until the end, a read
// error (false) or the sink refusing a block.
bool readBlocks(int fd, const std::function<bool(std::span<const std::uint8_t>)>& sink) {
  Bytes block(kReadBlock);
  for (off_t offset = 0;;) {
    // pread leaves the descriptor's own position alone, so isAncestor can read the same file again
    // from 0.
    const ssize_t n = ::pread(fd, block.data(), block.size(), offset);
    if (n < 0) return false;
    // End of file (0 bytes) and a refused block both end the read as a success; only a read error
    // returns false.
    if (n == 0 || !sink(std::span(block).first(static_cast<std::size_t>(n)))) return true;
    offset += n;
  }
}

// Every other outcome, Stopped included, counts as not decoded whole.
bool decodedWhole(const MemberDecodeResult& result) {
  return result.outcome == MemberDecodeOutcome::Complete || result.outcome == MemberDecodeOutcome::Longer;
}

// Keeps references to the caller's objects, so it lives only for one searchFile call.
class FileSearch {
 public:
  FileSearch(int fd, const std::string& path, const SearchQuery& query, const SearchLimits& limits,
             const std::atomic<bool>& stop, const HitSink& sink)
      : m_fd(fd), m_path(path), m_query(query), m_limits(limits), m_stop(stop), m_sink(sink) {}

  void run(std::string_view name);

 private:
  bool stopped() const { return m_stop.load(std::memory_order_relaxed); }
  void report(const std::vector<std::string>& chain, FileCategory category, std::uint64_t size,
              std::optional<std::uint64_t> offset = std::nullopt, std::string skipped = {}) {
    // Once stop is set, nothing more is reported.
    if (!stopped()) m_sink(SearchHit{m_path, chain, category, size, offset, std::move(skipped)});
  }
  void skip(const std::vector<std::string>& chain, FileCategory category, std::uint64_t size, std::string why) {
    report(chain, category, size, std::nullopt, std::move(why));
  }

  void searchArchive(std::FILE* file, std::vector<std::string>& chain, std::uint64_t size);
  // False when the archive's search must end (the nested work is used up).
  bool searchMember(std::FILE* file, std::uint64_t archiveSize, const PakEntry& entry, std::vector<std::string>& chain);
  void scanMember(std::FILE* file, std::uint64_t archiveSize, const PakEntry& entry,
                  const std::vector<std::string>& chain, FileCategory category);
  void searchNested(std::FILE* file, std::uint64_t archiveSize, const PakEntry& entry,
                    std::vector<std::string>& chain);
  // Whether `print` is the fingerprint of an archive the chain is inside.
  bool isAncestor(const Fingerprint& print);
  bool chargeNestedWork(std::uint64_t bytes, const std::vector<std::string>& chain);

  int m_fd;
  const std::string& m_path;
  const SearchQuery& m_query;
  const SearchLimits& m_limits;
  const std::atomic<bool>& m_stop;
  const HitSink& m_sink;
  std::uint64_t m_fileSize = 0;
  std::optional<Fingerprint> m_filePrint;   // made when a nested archive is as long as the file
  std::vector<Fingerprint> m_nestedPrints;  // the nested archives the search is inside
  // Bytes of the nested archives currently decoded in memory along the chain.
  std::uint64_t m_memoryHeld = 0;
  // Bytes charged for nested decoding across the whole file, never reduced.
  std::uint64_t m_nestedWork = 0;
  bool m_workUsedUp = false;
};

void FileSearch::run(std::string_view name) {
  struct stat info {};
  if (::fstat(m_fd, &info) != 0) return skip({}, FileCategory::Other, 0, "cannot be read");
  // A negative st_size is taken as 0.
  m_fileSize = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  std::uint8_t headBytes[core::kClassifyHeadSize];
  // A file shorter than the head gives a shorter head, which classifies all the same.
  const ssize_t got = ::pread(m_fd, headBytes, sizeof headBytes, 0);
  if (got < 0) return skip({}, FileCategory::Other, m_fileSize, "cannot be read");
  const std::span head(headBytes, static_cast<std::size_t>(got));
  const FileCategory category = core::fileCategory(head, name);
  const bool wanted = m_query.nameMatches(name) && m_query.categoryMatches(category);
  // A ZIP head is an archive too, but only PAK archives are searched into.
  const bool isPak = category == FileCategory::Archive && !core::isZipHead(head);

  if (isPak) {
    // With a content query the archive's own bytes are not scanned, only its members.
    if (wanted && !m_query.content) report({}, category, m_fileSize);
    // The FILE owns a copy of the descriptor, so fclose leaves the caller's fd open; if fdopen
    // fails, the copy is closed here.
    const int own = ::dup(m_fd);
    File file(own >= 0 ? ::fdopen(own, "rb") : nullptr, &std::fclose);
    if (!file) {
      if (own >= 0) ::close(own);
      return skip({}, category, m_fileSize, "cannot be read");
    }
    std::vector<std::string> chain;
    return searchArchive(file.get(), chain, m_fileSize);
  }
  if (!wanted) return;
  if (!m_query.content) return report({}, category, m_fileSize);
  ContentScanner scanner(*m_query.content);
  const bool read = readBlocks(m_fd, [&](std::span<const std::uint8_t> block) {
    // Returning false ends the read when stop is set or the pattern is found.
    return !stopped() && !scanner.feed(block);
  });
  if (scanner.found()) report({}, category, m_fileSize, scanner.found());
  else if (!read) skip({}, category, m_fileSize, "cannot be read");
}

void FileSearch::searchArchive(std::FILE* file, std::vector<std::string>& chain, std::uint64_t size) {
  archive::PakDirectoryReader reader(file);
  if (!reader.headerComplete()) return skip(chain, FileCategory::Archive, size, "damaged archive: its header is incomplete");
  PakEntry entry;
  while (!stopped() && reader.next(entry))
    if (!searchMember(file, reader.fileSize(), entry, chain)) return;
  // Checked after the entries that could be read have been searched.
  if (reader.truncated())
    skip(chain, FileCategory::Archive, size,
         "damaged archive: its directory ends after " + std::to_string(reader.entriesRead()) + " of " +
             std::to_string(reader.header().entryCount) + " entries");
}

// Example: with a limit of 1000, charges of 600 then 500 reach 1100; the skip is reported once,
// with this chain, and every later call just returns false.
bool FileSearch::chargeNestedWork(std::uint64_t bytes, const std::vector<std::string>& chain) {
  m_nestedWork += bytes;
  if (m_nestedWork <= m_limits.nestedWork) return true;
  if (!m_workUsedUp) {
    m_workUsedUp = true;
    skip(chain, FileCategory::Archive, 0,
         "nested archives decode to more than " + std::to_string(m_limits.nestedWork) +
             " bytes in all: the rest of them is not searched");
  }
  return false;
}

bool FileSearch::searchMember(std::FILE* file, std::uint64_t archiveSize, const PakEntry& entry,
                              std::vector<std::string>& chain) {
  const bool nested = !chain.empty();
  // Each member of a nested archive costs kNestedMemberCost before anything is decoded, so many
  // small members also use up the work; top-level members cost nothing.
  if (nested && !chargeNestedWork(kNestedMemberCost, chain)) return false;
  chain.push_back(entry.name);
  const bool nameOk = m_query.nameMatches(entry.name);
  // A negative originalSize is reported as 0.
  const auto size = static_cast<std::uint64_t>(std::max(entry.originalSize, 0));
  Bytes head;
  const MemberDecodeResult result = archive::decodeMemberHead(file, archiveSize, entry, core::kClassifyHeadSize, head);
  if (!result.ok()) {
    // The category is unknown without a head, so Other; the archive's other members are still
    // searched.
    if (nameOk) skip(chain, FileCategory::Other, size, "damaged member: " + memberDecodeMessage(result, entry, archiveSize));
    chain.pop_back();
    return true;
  }
  const FileCategory category = core::fileCategory(head, entry.name);
  const bool wanted = nameOk && m_query.categoryMatches(category);
  if (category == FileCategory::Archive && !core::isZipHead(head)) {
    if (wanted && !m_query.content) report(chain, category, size);
    searchNested(file, archiveSize, entry, chain);
  } else if (wanted && m_query.content) {
    scanMember(file, archiveSize, entry, chain, category);
  } else if (wanted) {
    report(chain, category, size);
  }
  chain.pop_back();
  // False once the work is used up here or deeper, which ends each enclosing searchArchive loop in
  // turn.
  return !m_workUsedUp;
}

void FileSearch::scanMember(std::FILE* file, std::uint64_t archiveSize, const PakEntry& entry,
                            const std::vector<std::string>& chain, FileCategory category) {
  const auto size = static_cast<std::uint64_t>(entry.originalSize);
  ContentScanner scanner(*m_query.content);
  const MemberDecodeResult result = archive::decodeMember(file, archiveSize, entry, [&](std::span<const std::uint8_t> block) {
    return !stopped() && !scanner.feed(block);
  });
  // The chain already holds this member, so more than one name means it is inside a nested
  // archive; the bytes decoded are charged even when decoding stopped early.
  if (chain.size() > 1) chargeNestedWork(result.produced, chain);
  if (scanner.found()) report(chain, category, size, scanner.found());
  else if (!decodedWhole(result) && result.outcome != MemberDecodeOutcome::Stopped)
    skip(chain, category, size, "damaged member: " + memberDecodeMessage(result, entry, archiveSize));
}

void FileSearch::searchNested(std::FILE* file, std::uint64_t archiveSize, const PakEntry& entry,
                              std::vector<std::string>& chain) {
  const auto size = static_cast<std::uint64_t>(entry.originalSize);
  // The chain counts this member: with depth 2, an archive at top level (chain 1) is searched, one
  // inside it (chain 2) is not.
  if (chain.size() >= m_limits.depth)
    return skip(chain, FileCategory::Archive, size,
                "archive nested more than " + std::to_string(m_limits.depth) + " levels deep: its members are not searched");
  if (m_memoryHeld + size > m_limits.nestedMemory)
    return skip(chain, FileCategory::Archive, size,
                "nested archive too large to search in memory (" + std::to_string(size) + " bytes)");
  // The whole stated size is charged before decoding.
  if (!chargeNestedWork(size, chain)) return;

  Bytes bytes;
  bytes.reserve(size);
  const MemberDecodeResult result = archive::decodeMember(file, archiveSize, entry, [&](std::span<const std::uint8_t> block) {
    bytes.insert(bytes.end(), block.begin(), block.end());
    return !stopped();
  });
  // A stopped search reports nothing, not even damage.
  if (stopped()) return;
  if (!decodedWhole(result))
    return skip(chain, FileCategory::Archive, size,
                "damaged archive: " + memberDecodeMessage(result, entry, archiveSize));
  Fingerprint print;
  print.add(bytes);
  if (isAncestor(print))
    return skip(chain, FileCategory::Archive, size, "archive contains itself: its members are not searched again");

  // memory is declared after bytes, so it is closed before the buffer it reads is freed.
  File memory(::fmemopen(bytes.data(), bytes.size(), "rb"), &std::fclose);
  if (!memory) return skip(chain, FileCategory::Archive, size, "cannot be searched in memory");
  // Pushed and popped around the recursion, so only archives up the chain count as ancestors, not
  // siblings.
  m_nestedPrints.push_back(print);
  m_memoryHeld += size;
  searchArchive(memory.get(), chain, size);
  m_memoryHeld -= size;
  m_nestedPrints.pop_back();
}

bool FileSearch::isAncestor(const Fingerprint& print) {
  for (const Fingerprint& ancestor : m_nestedPrints)
    if (ancestor == print) return true;
  // The outer file is hashed only when its size matches, once, and the result is kept; a read
  // failure counts as not an ancestor and leaves m_filePrint unset for another try.
  if (print.size != m_fileSize) return false;
  if (!m_filePrint) {
    Fingerprint file;
    if (!readBlocks(m_fd, [&](std::span<const std::uint8_t> block) {
          file.add(block);
          return true;
        }))
      return false;
    m_filePrint = file;
  }
  return *m_filePrint == print;
}

}  // namespace

void searchFile(int fd, const std::string& path, std::string_view name, const SearchQuery& query,
                const SearchLimits& limits, const std::atomic<bool>& stop, const HitSink& sink) {
  FileSearch(fd, path, query, limits, stop, sink).run(name);
}

}  // namespace zen::search
