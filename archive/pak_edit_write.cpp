// Writing an edited archive: the runs of carried data copied, replaced and
// added members packed in directory order, the directory written again with
// their places, and the whole synced and renamed over the old archive.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "archive/implode.h"
#include "archive/pak_edit.h"
#include "archive/pak_writer.h"
#include "core/output_file.h"

namespace zen::archive {

namespace {

constexpr std::size_t kBlock = 256 * 1024;
constexpr std::uint64_t kCopyStep = 8 << 20;  // carried data is copied in steps this large, for progress
constexpr unsigned kDefaultDictionary = 4096;

std::string reason() { return std::strerror(errno); }
std::string inQuotes(std::string_view name) { return "\"" + std::string(name) + "\""; }

// A stretch of the old file carried as one piece: the data of entries that
// coincide or overlap.
struct Run {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::optional<std::uint64_t> placedAt;  // its offset in the new archive, once written
};

// The runs of the carried entries, and for each such entry with data its run.
std::vector<Run> carriedRuns(const std::vector<PakEdit::Entry>& entries, const std::vector<PakEntry>& opened,
                             std::map<std::size_t, std::size_t>& runOfEntry) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].carried() && entries[i].opened && opened[*entries[i].opened].packedSize > 0) order.push_back(i);
  const auto start = [&](std::size_t i) { return static_cast<std::uint64_t>(opened[*entries[i].opened].offset); };
  const auto end = [&](std::size_t i) { return start(i) + static_cast<std::uint64_t>(opened[*entries[i].opened].packedSize); };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return start(a) < start(b); });
  std::vector<Run> runs;
  for (const std::size_t i : order) {
    if (runs.empty() || start(i) >= runs.back().end) runs.push_back({start(i), end(i), {}});
    else runs.back().end = std::max(runs.back().end, end(i));
    runOfEntry[i] = runs.size() - 1;
  }
  return runs;
}

// Content read in blocks and read again from the start: a file, or bytes.
class ContentReader {
 public:
  bool open(const MemberContent& content, std::string& problem) {
    if (!content.isFile()) return content.make(m_bytes, problem);
    m_file.reset(std::fopen(content.path().c_str(), "rb"));
    struct stat info{};
    if (!m_file || ::fstat(::fileno(m_file.get()), &info) != 0) {
      problem = "cannot read " + content.path() + ": " + reason();
      return false;
    }
    if (!S_ISREG(info.st_mode)) {
      problem = content.path() + " is not a file";
      return false;
    }
    m_path = content.path();
    return true;
  }
  // The next block, empty at the end; false on a read error.
  bool next(std::span<const std::uint8_t>& block, std::string& problem) {
    if (!m_file) {
      const std::size_t n = std::min(kBlock, m_bytes.size() - m_at);
      block = std::span(m_bytes).subspan(m_at, n);
      m_at += n;
      return true;
    }
    m_block.resize(kBlock);
    const std::size_t n = std::fread(m_block.data(), 1, m_block.size(), m_file.get());
    if (n == 0 && std::ferror(m_file.get())) {
      problem = "cannot read " + m_path + ": " + reason();
      return false;
    }
    block = std::span(m_block).first(n);
    return true;
  }
  void rewind() {
    m_at = 0;
    if (m_file) std::rewind(m_file.get());
  }

 private:
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_file{nullptr, &std::fclose};
  std::string m_path;
  std::vector<std::uint8_t> m_bytes;
  std::vector<std::uint8_t> m_block;
  std::size_t m_at = 0;
};

// The state of one write: the output, progress, and the hooks.
class Writer {
 public:
  Writer(const std::string& path, int source, const PakEdit::WriteOptions& options, std::uint64_t total)
      : m_out(path), m_source(source), m_options(options), m_total(total) {}

  core::OutputFile& out() { return m_out; }
  bool cancelled() const { return m_cancelled; }

  // After bytes were added: the hook, then progress (false when cancelled).
  bool advanced(std::uint64_t bytesDone) {
    m_done += bytesDone;
    if (m_options.onWritten) m_options.onWritten(m_out.size());
    if (m_options.progress && !m_options.progress(m_done, std::max(m_total, m_done))) m_cancelled = true;
    return !m_cancelled;
  }

  bool copyRun(std::uint64_t start, std::uint64_t length) {
    while (length > 0) {
      const std::uint64_t step = std::min(length, kCopyStep);
      if (!m_out.copyFrom(m_source, start, step) || !advanced(step)) return false;
      start += step;
      length -= step;
    }
    return true;
  }

  // Packs `content` at the archive's end as `choice` and the old entry (when
  // replaced) ask. Empty on success, else what failed.
  std::string pack(const MemberContent& content, const PackChoice& choice, const PakEntry* old,
                   PakEdit::PackedMember& packed) {
    ContentReader reader;
    std::string problem;
    if (!reader.open(content, problem)) return problem;
    const std::uint64_t offset = m_out.size();

    bool store = choice.method == PackChoice::Method::Stored;
    unsigned dictionary = choice.dictionarySize;
    if (choice.method == PackChoice::Method::AsBefore && old) {
      if (old->isStored()) store = true;
      else if (!dictionary) dictionary = oldDictionary(*old);
    }
    if (!dictionary) dictionary = kDefaultDictionary;

    std::uint64_t read = 0;
    if (!store) {
      Imploder imploder(dictionary, [&](std::span<const std::uint8_t> block) { m_out.write(block); },
                        choice.smallest ? ImplodeLevel::Smallest : ImplodeLevel::Default);
      for (std::span<const std::uint8_t> block; reader.next(block, problem) && !block.empty();) {
        imploder.write(block);
        read += block.size();
        if (read > kPakFormatLimit) return tooLarge(content);
        if (!advanced(block.size())) return "cancelled";
      }
      if (!problem.empty()) return problem;
      imploder.finish();
      if (m_out.error()) return cannotWrite();
      // Equal sizes mean "stored" to every reader: a stream that is not
      // smaller than the content gives way to the content itself.
      store = read == 0 || m_out.size() - offset >= read;
      if (store) {
        if (!m_out.truncate(offset)) return cannotWrite();
        reader.rewind();
      }
    }
    if (store) {
      const bool counted = read > 0;  // imploded first: the progress has these bytes already
      read = 0;
      for (std::span<const std::uint8_t> block; reader.next(block, problem) && !block.empty();) {
        if (!m_out.write(block)) return cannotWrite();
        read += block.size();
        if (read > kPakFormatLimit) return tooLarge(content);
        if (!advanced(counted ? 0 : block.size())) return "cancelled";
      }
      if (!problem.empty()) return problem;
    }
    packed.packedSize = static_cast<std::uint32_t>(m_out.size() - offset);
    packed.originalSize = static_cast<std::uint32_t>(read);
    packed.dictionarySize = store ? 0 : dictionary;
    return {};
  }

  static std::string tooLarge(const MemberContent& content) {
    return content.description() + " is larger than an archive member can be (2 GiB)";
  }
  std::string cannotWrite() const { return "cannot write " + m_out.destination().string() + ": " + m_out.errorText(); }

 private:
  unsigned oldDictionary(const PakEntry& old) const {
    std::uint8_t start[2];
    if (old.offset < 0 || old.packedSize < 2 ||
        ::pread(m_source, start, 2, static_cast<off_t>(old.offset)) != 2)
      return 0;
    return implodeDictionarySize(start);
  }

  core::OutputFile m_out;
  int m_source;
  const PakEdit::WriteOptions& m_options;
  std::uint64_t m_total;
  std::uint64_t m_done = 0;
  bool m_cancelled = false;
};

std::string memberLabel(std::size_t index, const std::string& name) {
  return "member " + std::to_string(index + 1) + " (" + inQuotes(name) + ")";
}

}  // namespace

PakEdit::WriteResult PakEdit::write(const WriteOptions& options) {
  WriteResult result;
  const auto refuse = [&](std::string problem) {
    result.problem = std::move(problem);
    return result;
  };
  if (m_spent) return refuse("the edit was written already");
  const std::uint64_t fileSize = openedSize();
  if (m_truncated)
    return refuse(m_path + ": the directory ends after " + std::to_string(m_opened.size()) + " of its " +
                  std::to_string(m_header.entryCount) + " entries; the damaged archive is left as it is");

  // Every carried entry's data must be there to be carried.
  std::uint64_t directorySize = kPakHeaderSize;
  std::uint32_t count = 0;
  std::uint64_t contentSizes = 0;  // what the new contents are known to hold, for progress
  for (const Entry& e : m_entries) {
    if (e.deleted) continue;
    ++count;
    directorySize += kPakEntryFixedSize + e.name.size();
    if (e.content && e.content->isFile()) {
      std::error_code error;
      contentSizes += std::filesystem::file_size(e.content->path(), error);
    }
    if (!e.carried()) continue;
    const PakEntry& old = m_opened[*e.opened];
    if (old.offset < 0 || old.packedSize < 0 ||
        static_cast<std::uint64_t>(old.offset) + static_cast<std::uint64_t>(old.packedSize) > fileSize)
      return refuse(m_path + ": " + memberLabel(*e.opened, old.name) +
                    " cannot be carried over: its data lies outside the archive; replace or delete it");
  }
  std::map<std::size_t, std::size_t> runOfEntry;
  std::vector<Run> runs = carriedRuns(m_entries, m_opened, runOfEntry);
  std::uint64_t carriedSize = 0;
  for (const Run& run : runs) carriedSize += run.end - run.start;
  if (directorySize + carriedSize > kPakFormatLimit)
    return refuse(m_path + ": the archive would pass the format's 2 GiB; nothing was written");

  if (const DiskState state = diskState(); state != DiskState::Unchanged &&
                                           !(state == DiskState::Replaced && options.overReplacedArchive))
    return refuse(m_path + (state == DiskState::Gone ? " is gone" : " changed on disk since it was opened") +
                  "; nothing was written");

  Writer writer(m_path, ::fileno(m_file), options, carriedSize + contentSizes);
  core::OutputFile& out = writer.out();
  if (!out.isOpen()) return refuse("cannot write " + m_path + ": " + out.errorText());
  out.setPermissions(m_openedStat.st_mode);

  // The directory goes first; it is written again once the members' places
  // are known.
  std::vector<PakEntry> written;
  const auto directory = [&] {
    std::vector<std::uint8_t> bytes;
    appendPakHeader(bytes, m_header, count);
    for (const PakEntry& e : written)
      appendPakEntry(bytes, e.name, static_cast<std::uint32_t>(e.offset), static_cast<std::uint32_t>(e.packedSize),
                     static_cast<std::uint32_t>(e.originalSize));
    return bytes;
  };
  for (const Entry& e : m_entries)
    if (!e.deleted) written.push_back({e.name, 0, 0, 0});
  if (!out.write(directory())) return refuse(writer.cannotWrite());

  std::size_t slot = 0;
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    const Entry& e = m_entries[i];
    if (e.deleted) continue;
    PakEntry& entry = written[slot++];
    if (e.carried()) {
      const PakEntry& old = m_opened[*e.opened];
      entry.packedSize = old.packedSize;
      entry.originalSize = old.originalSize;
      entry.offset = static_cast<std::int32_t>(std::min<std::uint64_t>(out.size(), kPakFormatLimit));
      if (const auto run = runOfEntry.find(i); run != runOfEntry.end()) {
        Run& r = runs[run->second];
        if (!r.placedAt) {
          r.placedAt = out.size();
          if (!writer.copyRun(r.start, r.end - r.start)) {
            result.cancelled = writer.cancelled();
            return refuse(result.cancelled ? "cancelled" : writer.cannotWrite());
          }
        }
        entry.offset = static_cast<std::int32_t>(*r.placedAt + (static_cast<std::uint64_t>(old.offset) - r.start));
      }
    } else {
      PackedMember packed{i, e.name};
      const PakEntry* old = e.opened ? &m_opened[*e.opened] : nullptr;
      entry.offset = static_cast<std::int32_t>(std::min<std::uint64_t>(out.size(), kPakFormatLimit));
      if (std::string problem = writer.pack(*e.content, e.choice, old, packed); !problem.empty()) {
        result.cancelled = writer.cancelled();
        return refuse(problem);
      }
      entry.packedSize = static_cast<std::int32_t>(packed.packedSize);
      entry.originalSize = static_cast<std::int32_t>(packed.originalSize);
      result.packed.push_back(std::move(packed));
    }
    if (out.size() > kPakFormatLimit)
      return refuse(m_path + ": the archive would pass the format's 2 GiB; nothing was written");
  }

  if (!out.writeAt(0, directory()) || !out.flush()) return refuse(writer.cannotWrite());
  // Checked again at the last moment: a program that wrote the archive
  // meanwhile keeps its version.
  if (const DiskState state = diskState(); state != DiskState::Unchanged &&
                                           !(state == DiskState::Replaced && options.overReplacedArchive))
    return refuse(m_path + " changed on disk while the new archive was written; nothing was written");
  result.archiveSize = out.size();
  if (!out.commit(core::OutputFile::Sync::Yes)) return refuse(writer.cannotWrite());
  m_spent = true;
  return result;
}


}  // namespace zen::archive
