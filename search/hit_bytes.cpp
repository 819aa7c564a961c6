/*
 * Reopens a found item's file and streams its bytes to a sink. A loose file is read straight from
 * disk. A member is reached by going down its chain one archive at a time: each nested archive is
 * decoded whole into memory and read through fmemopen, until the last member is decoded into the
 * sink.
 */
#include "search/hit_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <memory>
#include <vector>

namespace zen::search {
namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Scans the directory from the start and returns the first entry of that name, and reports the
// archive's size for decodeMember.
std::optional<archive::PakEntry> findMember(std::FILE* file, const std::string& name, std::uint64_t& archiveSize) {
  archive::PakDirectoryReader reader(file);
  archiveSize = reader.fileSize();
  for (archive::PakEntry entry; reader.next(entry);)
    if (entry.name == name) return entry;
  return std::nullopt;
}

}  // namespace

std::string readHitBytes(const SearchHit& hit, const archive::MemberSink& sink, const SearchLimits& limits) {
  // O_NONBLOCK keeps a FIFO placed at the path from blocking the open; fstat then rejects it.
  const int fd = ::open(hit.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return "not a regular file";
  }
  // On success the FILE owns fd; only when fdopen fails is fd closed by hand.
  File file(::fdopen(fd, "rb"), &std::fclose);
  if (!file) {
    ::close(fd);
    return "cannot be read";
  }
  if (hit.members.empty()) {
    std::vector<std::uint8_t> block(256 * 1024);
    while (const std::size_t n = std::fread(block.data(), 1, block.size(), file.get()))
      if (!sink(std::span(block).first(n))) return "stopped";
    return std::ferror(file.get()) ? "cannot be read" : "";
  }

  // Lists keep each buffer and FILE at a fixed address as more are added. opened is declared
  // later, so it is destroyed first and every memory stream is closed before its buffer is freed.
  std::list<std::vector<std::uint8_t>> nested;  // the archives decoded on the way in
  std::list<File> opened;
  std::FILE* current = file.get();
  std::uint64_t held = 0;
  for (std::size_t level = 0; level < hit.members.size(); ++level) {
    std::uint64_t archiveSize = 0;
    const std::optional<archive::PakEntry> entry = findMember(current, hit.members[level], archiveSize);
    if (!entry) return "the member is no longer in the archive";
    if (level + 1 == hit.members.size()) {
      const archive::MemberDecodeResult result = archive::decodeMember(current, archiveSize, *entry, sink);
      // Longer counts as written; any other outcome is turned into text by memberDecodeMessage.
      return result.outcome == archive::MemberDecodeOutcome::Longer
                 ? ""
                 : archive::memberDecodeMessage(result, *entry, archiveSize);
    }
    // Checked before decoding, with a negative original size counted as 0. With depth 8, a chain
    // of nine members stops at level index 7.
    if (level + 1 >= limits.depth || held + static_cast<std::uint64_t>(std::max(entry->originalSize, 0)) > limits.nestedMemory)
      return "the nested archive is beyond the search's limits";
    std::vector<std::uint8_t>& bytes = nested.emplace_back();
    const archive::MemberDecodeResult result = archive::decodeMember(current, archiveSize, *entry, [&](auto block) {
      bytes.insert(bytes.end(), block.begin(), block.end());
      return true;
    });
    if (!result.ok() && result.outcome != archive::MemberDecodeOutcome::Longer)
      return archive::memberDecodeMessage(result, *entry, archiveSize);
    held += bytes.size();
    // An empty decoded archive gets no stream and is reported as unreadable.
    File memory(bytes.empty() ? nullptr : ::fmemopen(bytes.data(), bytes.size(), "rb"), &std::fclose);
    if (!memory) return "the nested archive cannot be read";
    current = opened.emplace_back(std::move(memory)).get();
  }
  return "";
}

}  // namespace zen::search
