/*
 * Keeps the stack of archives opened inside archives. start opens the loose archive once and keeps
 * its descriptor for later comparisons. enter checks depth, the memory budget and self-containment
 * before pushing a level, turning a ZIP member into an in-memory PAK on the way. leaveTo pops
 * levels back to a given depth. held() sums what the levels keep, so each enter can measure the
 * room that is left.
 */
#include "explorer/archive_nesting.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "archive/zip_as_pak.h"
#include "core/file_kind.h"
#include "core/output_file.h"
#include "core/regular_file.h"

namespace zen::explorer {
namespace {

// Reads up to `size` bytes at `offset`; how many were read.
std::size_t readAt(int fd, std::uint64_t offset, std::uint8_t* to, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    // pread leaves the descriptor's file offset where it is, so shared descriptors can be read
    // here without disturbing other readers.
    const ssize_t n = ::pread(fd, to + got, size - got, static_cast<off_t>(offset + got));
    // An interrupted read is retried. An error or end of file ends the loop, and the bytes read so
    // far are returned.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// Whether the two files hold the same `size` bytes.
bool sameBytes(int a, int b, std::uint64_t size) {
  // Compares in 64 KiB chunks; a short read on either side counts as different bytes.
  std::vector<std::uint8_t> left(std::size_t{64} << 10), right(left.size());
  for (std::uint64_t at = 0; at < size;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left.size(), size - at));
    if (readAt(a, at, left.data(), want) != want || readAt(b, at, right.data(), want) != want) return false;
    if (!std::equal(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(want), right.begin())) return false;
    at += want;
  }
  return true;
}

std::string sizeText(std::uint64_t bytes) {
  // Whole mebibytes, rounded down: 536870912 gives "512 MiB", and 1048575 gives "1048575 bytes".
  return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

}  // namespace

void ArchiveNesting::start(std::string path, std::string name) {
  m_levels.clear();
  m_rootPath = std::move(path);
  m_rootName = std::move(name);
  m_rootSize = 0;
  // openRegularFile reports the size into m_rootSize. If the open fails, the descriptor is
  // negative and sameAsAncestor skips the root.
  m_root = SharedFd(core::openRegularFile(m_rootPath, &m_rootSize));
}

void ArchiveNesting::clear() {
  m_levels.clear();
  m_rootPath.clear();
  m_rootName.clear();
  m_root = {};
}

std::string ArchiveNesting::listedPath() const {
  return m_levels.empty() ? m_rootPath : m_levels.back().listed.procPath();
}

std::vector<std::string> ArchiveNesting::chain() const {
  std::vector<std::string> names{m_rootName};
  for (const Level& level : m_levels) names.push_back(level.entry.name);
  return names;
}

std::uint64_t ArchiveNesting::held() const {
  std::uint64_t total = 0;
  // When a ZIP was turned into a PAK, both the decoded bytes and the made PAK are held, and both
  // count. A PAK level lists its own bytes, which are counted once.
  for (const Level& level : m_levels) total += level.size + (level.listed.get() == level.bytes.get() ? 0 : level.listedSize);
  return total;
}

bool ArchiveNesting::isNestableArchive(int fd, const std::string& name) {
  std::array<std::uint8_t, core::kClassifyHeadSize> head{};
  const std::size_t got = readAt(fd, 0, head.data(), head.size());
  const std::span<const std::uint8_t> start(head.data(), got);
  // Either test is enough: the classification by head and name, or a ZIP signature at the start.
  return core::classifyFile(start, name).kind == core::FileKind::Archive || archive::startsAsZip(start);
}

std::optional<std::string> ArchiveNesting::sameAsAncestor(int fd, std::uint64_t size) const {
  for (const Level& level : m_levels)
    if (level.size == size && sameBytes(fd, level.bytes.get(), size)) return level.entry.name;
  if (m_root.get() >= 0 && m_rootSize == size && sameBytes(fd, m_root.get(), size)) return m_rootName;
  return std::nullopt;
}

std::string ArchiveNesting::enter(const archive::PakEntry& entry, SharedFd bytes, std::uint64_t size) {
  const std::string refused = entry.name + " is not opened: ";
  if (depth() >= kMaxDepth) return refused + "archives nest deeper than " + std::to_string(kMaxDepth) + " here";
  if (bytes.get() < 0) return refused + "it is not in memory";
  // Clamped, so a held() above the budget gives zero room instead of wrapping around.
  const std::uint64_t room = m_budget - std::min(m_budget, held());
  if (size > room)
    return refused + "the archives open inside archives would hold more than " + sizeText(m_budget) + " in memory";
  if (const auto same = sameAsAncestor(bytes.get(), size))
    return refused + "it holds the same bytes as " + *same + ", which it is inside";
  Level level{entry, bytes, size, bytes, size};
  std::array<std::uint8_t, 4> head{};
  // Only the first four bytes are read for the ZIP test; a shorter member gives fewer bytes to the
  // test.
  if (archive::startsAsZip(std::span(head.data(), readAt(bytes.get(), 0, head.data(), head.size())))) {
    // Read through a description of its own: the file's offset stays as it is.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> zip(nullptr, &std::fclose);
    if (const int fd = core::openRegularFile(bytes.procPath()); fd >= 0 && !(zip.reset(::fdopen(fd, "rb")), zip))
      ::close(fd);
    if (!zip) return refused + "it cannot be read again";
    // The made PAK may use at most the room left after this member's own bytes, so both together
    // stay within the budget.
    archive::ZipAsPak made = archive::zipAsPak(zip.get(), room - size);
    if (!made.problem.empty()) return refused + made.problem;
    level.listed = newMemoryFile("nested archive");
    if (level.listed.get() < 0 || !writeAll(level.listed.get(), made.pak))
      return refused + "no memory for its members: " + core::systemErrorText(errno);
    level.listedSize = made.pak.size();
  }
  m_levels.push_back(std::move(level));
  return {};
}

std::optional<archive::PakEntry> ArchiveNesting::leaveTo(int depth) {
  if (depth < 0 || depth >= this->depth()) return std::nullopt;
  archive::PakEntry left = m_levels[static_cast<std::size_t>(depth)].entry;
  // Drops the level at `depth` and every level below it. With 3 levels, leaveTo(1) keeps level 0
  // and returns level 1's entry, a member of the archive now listed.
  m_levels.resize(static_cast<std::size_t>(depth));
  return left;
}

}  // namespace zen::explorer
