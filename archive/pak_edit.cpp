/*
 * Stages edits to a PAK archive against its directory as opened. open() accepts only a regular
 * file with a single name, reads every entry into m_opened, and builds a parallel m_entries list
 * that the edits change. replace, add, remove and rename validate through checkIndex,
 * memberNameProblem and nameInUse, and return the problem as a string without touching state when
 * they fail. Deleted entries stay in m_entries with a flag, so indexes returned by find stay
 * valid. diskState compares the open file and the path with the stat taken at opening, and m_spent
 * blocks edits after a write.
 */
#include "archive/pak_edit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "archive/member_decoding.h"
#include "core/resource_header.h"

namespace zen::archive {

namespace {

// errno is read when this is called, so it has to be called right after the call that failed.
std::string reason() { return std::strerror(errno); }
std::string inQuotes(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Nanoseconds are compared too, so a rewrite of the same size within the same second still counts
// as a change.
bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

// --- content and names ---------------------------------------------------

MemberContent MemberContent::file(std::string path) {
  MemberContent c;
  // m_make stays empty for a file, so make() on file content reports "no content".
  c.m_description = path;
  c.m_path = std::move(path);
  return c;
}

MemberContent MemberContent::bytes(std::vector<std::uint8_t> bytes, std::string description) {
  // The bytes sit behind a shared pointer, so copies of this content share one buffer; each make()
  // copies them out, which lets the content be made again.
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  return produced([shared](std::vector<std::uint8_t>& out, std::string&) {
    out = *shared;
    return true;
  }, std::move(description));
}

MemberContent MemberContent::produced(Producer make, std::string description) {
  MemberContent c;
  c.m_make = std::move(make);
  c.m_description = std::move(description);
  return c;
}

bool MemberContent::make(std::vector<std::uint8_t>& bytes, std::string& problem) const {
  if (!m_make) {
    problem = m_description + ": no content";
    return false;
  }
  return m_make(bytes, problem);
}

std::string memberNameProblem(std::string_view name) {
  if (name.empty()) return "a member name cannot be empty";
  if (name.size() > kPakMaxNameLength) return inQuotes(name) + ": member names are at most 127 bytes long";
  // The view is built with an explicit length of 3 so that the NUL is part of the search set; a
  // plain literal would end at it.
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
    return inQuotes(name) + ": a member name cannot hold \"/\", \"\\\" or a NUL byte";
  return {};
}

unsigned implodeDictionarySize(std::span<const std::uint8_t> start) {
  // For example, {0, 4} gives 64 << 4 = 1024 and {1, 6} gives 4096; a first byte above 1 or a
  // second byte outside 4 to 6 gives 0.
  if (start.size() < 2 || start[0] > 1 || start[1] < 4 || start[1] > 6) return 0;
  return 64u << start[1];
}

// --- opening and staging ----------------------------------------------------

std::unique_ptr<PakEdit> PakEdit::open(const std::string& path, std::string& problem) {
  // lstat inspects the path itself, so a symbolic link is seen here rather than followed.
  struct stat link{};
  if (::lstat(path.c_str(), &link) != 0) {
    problem = "cannot open " + path + ": " + reason();
    return nullptr;
  }
  if (S_ISLNK(link.st_mode)) {
    std::error_code error;
    // The resolved target only enriches the message; when resolving fails, it is left out.
    const auto target = std::filesystem::canonical(path, error);
    problem = path + " is a symbolic link: edit the archive it names" +
              (error ? std::string() : " (" + target.string() + ")") + " instead";
    return nullptr;
  }
  if (!S_ISREG(link.st_mode)) {
    problem = path + " is not a file";
    return nullptr;
  }
  if (link.st_nlink > 1) {
    problem = path + " has " + std::to_string(link.st_nlink) +
              " names (hard links): writing it anew would part it from the others; edit a copy";
    return nullptr;
  }

  std::unique_ptr<PakEdit> edit(new PakEdit);
  edit->m_path = path;
  edit->m_file = std::fopen(path.c_str(), "rb");
  if (!edit->m_file || ::fstat(::fileno(edit->m_file), &edit->m_openedStat) != 0) {
    // Returning drops the unique_ptr, and the destructor closes m_file if fopen succeeded.
    problem = "cannot open " + path + ": " + reason();
    return nullptr;
  }
  // fopen follows the path again, so the device and inode are compared with the lstat result to
  // catch a file swapped in between the two calls.
  if (edit->m_openedStat.st_dev != link.st_dev || edit->m_openedStat.st_ino != link.st_ino) {
    problem = path + " was replaced while it was being opened; try again";
    return nullptr;
  }
  PakDirectoryReader reader(edit->m_file);
  if (!reader.headerComplete() || reader.header().magic != core::kResourceMagic ||
      reader.header().classId != core::class_id::kPak) {
    problem = path + " is not a PAK archive";
    return nullptr;
  }
  edit->m_header = reader.header();
  for (PakEntry entry; reader.next(entry);) {
    // The opened index is m_opened.size() before the push below, so entry i points at m_opened[i];
    // the two pushes must stay in this order.
    edit->m_entries.push_back({entry.name, edit->m_opened.size(), false, false, std::nullopt, {}});
    edit->m_opened.push_back(std::move(entry));
  }
  // A cut-short directory still opens, and the entries read so far can be inspected.
  edit->m_truncated = reader.truncated();
  return edit;
}

PakEdit::~PakEdit() {
  if (m_file) std::fclose(m_file);
}

std::vector<std::size_t> PakEdit::find(std::string_view name) const {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < m_entries.size(); ++i)
    if (!m_entries[i].deleted && m_entries[i].name == name) found.push_back(i);
  return found;
}

bool PakEdit::readOpened(std::size_t entry, std::vector<std::uint8_t>& bytes, std::string& problem,
                         std::uint64_t limit) const {
  bytes.clear();
  // Only opened is checked, so added entries are refused, but deleted ones can still be read.
  if (entry >= m_entries.size() || !m_entries[entry].opened) {
    problem = "no such member in the archive as opened";
    return false;
  }
  const PakEntry& old = m_opened[*m_entries[entry].opened];
  // A negative size is refused before the cast, which would otherwise turn it into a huge unsigned
  // value.
  if (old.originalSize < 0 || static_cast<std::uint64_t>(old.originalSize) > limit) {
    problem = inQuotes(old.name) + " is too large to hold (" + std::to_string(old.originalSize) + " bytes)";
    return false;
  }
  bytes.reserve(static_cast<std::size_t>(old.originalSize));
  // The callback appends each decoded block and returns true to keep decoding.
  const MemberDecodeResult result = decodeMember(m_file, openedSize(), old, [&](std::span<const std::uint8_t> block) {
    bytes.insert(bytes.end(), block.begin(), block.end());
    return true;
  });
  if (result.ok()) return true;
  problem = inQuotes(old.name) + ": " + memberDecodeMessage(result, old, openedSize());
  return false;
}

std::string PakEdit::checkIndex(std::size_t entry) const {
  if (m_spent) return "the edit was written already";
  if (entry >= m_entries.size() || m_entries[entry].deleted) return "no such member";
  return {};
}

std::string PakEdit::nameInUse(std::string_view name, std::size_t except) const {
  for (std::size_t i = 0; i < m_entries.size(); ++i)
    if (i != except && !m_entries[i].deleted && m_entries[i].name == name)
      return "a member named " + inQuotes(name) + " is in the archive already";
  return {};
}

std::string PakEdit::replace(std::size_t entry, MemberContent content, PackChoice choice) {
  if (std::string problem = checkIndex(entry); !problem.empty()) return problem;
  m_entries[entry].content = std::move(content);
  m_entries[entry].choice = choice;
  return {};
}

std::string PakEdit::add(std::string name, MemberContent content, PackChoice choice) {
  if (m_spent) return "the edit was written already";
  if (std::string problem = memberNameProblem(name); !problem.empty()) return problem;
  // Passing m_entries.size() as the exception matches no index, so every live entry is compared.
  if (std::string problem = nameInUse(name, m_entries.size()); !problem.empty()) return problem;
  m_entries.push_back({std::move(name), std::nullopt, false, false, std::move(content), choice});
  return {};
}

std::string PakEdit::remove(std::size_t entry) {
  if (std::string problem = checkIndex(entry); !problem.empty()) return problem;
  m_entries[entry].deleted = true;
  return {};
}

std::string PakEdit::rename(std::size_t entry, std::string name) {
  if (std::string problem = checkIndex(entry); !problem.empty()) return problem;
  // An unchanged name returns early, so an old name that memberNameProblem would refuse can be
  // kept.
  if (name == m_entries[entry].name) return {};
  if (std::string problem = memberNameProblem(name); !problem.empty()) return problem;
  if (std::string problem = nameInUse(name, entry); !problem.empty()) return problem;
  m_entries[entry].name = std::move(name);
  // Renaming an opened member back to its old name clears the flag; an added member is always
  // marked renamed.
  m_entries[entry].renamed = !m_entries[entry].opened || m_entries[entry].name != m_opened[*m_entries[entry].opened].name;
  return {};
}

bool PakEdit::hasChanges() const {
  return std::any_of(m_entries.begin(), m_entries.end(), [](const Entry& e) {
    // An opened entry counts when deleted, renamed or given content; an added entry counts unless
    // deleted, so adding then removing a member is no change.
    return e.opened ? e.deleted || e.renamed || e.content : !e.deleted;
  });
}

PakEdit::DiskState PakEdit::diskState() const {
  struct stat ours{};
  // The open descriptor shows whether the opened file itself was written; a failed fstat is also
  // treated as changed in place.
  if (::fstat(::fileno(m_file), &ours) != 0 || ours.st_size != m_openedStat.st_size ||
      !sameTime(ours.st_mtim, m_openedStat.st_mtim))
    return DiskState::ChangedInPlace;
  struct stat now{};
  // The path is checked afterwards: a missing name is Gone, and a different device or inode is
  // Replaced.
  if (::lstat(m_path.c_str(), &now) != 0) return DiskState::Gone;
  if (now.st_dev != m_openedStat.st_dev || now.st_ino != m_openedStat.st_ino) return DiskState::Replaced;
  return DiskState::Unchanged;
}

}  // namespace zen::archive
