#include "tools/arcex/process_archive.h"

#include <sys/statvfs.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "archive/explode.h"
#include "archive/pak_directory.h"
#include "archive/path_helpers.h"
#include "core/output_file.h"
#include "core/printable_text.h"
#include "core/resource_header.h"
#include "tools/arcex/member_filter.h"

namespace zen::arcex {

using archive::PakDirectoryReader;
using archive::PakEntry;

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

constexpr std::size_t kCopyBlock = 256 * 1024;

// Names come from the file: control characters are printed escaped.
void printName(const std::string& name) { std::printf("%-24s", core::printableText(name).c_str()); }

// What became of one member when extracting it.
enum class Extracted {
  Done,
  Short,  // the stream ended before the original size: what it gave is in place
  UnsafeName,
  NegativeSize,
  OutsideArchive,
  IsTheArchive,
  CannotRead,
  CannotCreate,
  CannotWrite,
  DecodeError
};

struct Outcome {
  Extracted what = Extracted::Done;
  std::uint64_t produced = 0;
  std::string reason;  // the system's words for a refused read or write
  archive::ExplodeError error = archive::ExplodeError::None;
};

void printNotExtracted(const Outcome& o) {
  const char* text = "";
  switch (o.what) {
    case Extracted::UnsafeName: text = "not extracted: unsafe name"; break;
    case Extracted::NegativeSize: text = "not extracted: negative original size"; break;
    case Extracted::OutsideArchive: text = "not extracted: data outside the archive"; break;
    case Extracted::IsTheArchive: text = "not extracted: it would replace the archive"; break;
    case Extracted::CannotRead: text = "not extracted: cannot read the archive"; break;
    case Extracted::CannotCreate: text = "not extracted: cannot create the file"; break;
    case Extracted::CannotWrite: text = "not extracted: cannot write the file"; break;
    default: break;
  }
  std::printf("%s%s%s", text, o.reason.empty() ? "" : ": ", o.reason.c_str());
}

// Why a member cannot be extracted, found before anything is written; Done
// when it can be. An imploded member needs only its stream to start inside
// the file: the decoder reads on past the packed size, as the format's
// readers always have.
Extracted refusal(const PakEntry& entry, const std::string& archivePath, const PakDirectoryReader& directory) {
  if (!archive::isPlainFileName(entry.name)) return Extracted::UnsafeName;
  if (entry.originalSize < 0) return Extracted::NegativeSize;
  const bool inFile = entry.isStored() ? directory.dataInFile(entry)
                                       : entry.offset >= 0 && static_cast<std::uint64_t>(entry.offset) < directory.fileSize();
  if (!inFile) return Extracted::OutsideArchive;
  if (archive::isSameFile(entry.name, archivePath)) return Extracted::IsTheArchive;
  return Extracted::Done;
}

bool copyStored(std::FILE* archive, core::OutputFile& out, std::uint64_t size, Outcome& o) {
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(size, kCopyBlock)));
  while (size) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, block.size()));
    if (std::fread(block.data(), 1, n, archive) != n) {
      o.what = Extracted::CannotRead;
      o.reason = core::systemErrorText(std::ferror(archive) ? errno : EIO);
      return false;
    }
    if (!out.write(std::span(block).first(n))) return false;
    size -= n;
  }
  return true;
}

// A member written to its temporary file, not yet under its name: `out` is
// set when the name is still to be given (the member came out, came out
// short, or hit a decode error).
struct Written {
  PakEntry entry;
  Outcome o;
  std::unique_ptr<core::OutputFile> out;
};

// Writes the member (found extractable) into a temporary file in the current
// folder; the part of extracting that can run beside other members. A
// decode error keeps the output: what was decoded (nothing, as the stream's
// header is checked first) takes the name all the same. `cancel` stops the
// decoding early; the result is then thrown away.
Written writeMember(std::FILE* archive, const PakEntry& entry, const std::atomic<bool>& cancel) {
  Written w{entry, {}, nullptr};
  Outcome& o = w.o;
  auto out = std::make_unique<core::OutputFile>(entry.name);
  if (!out->isOpen()) return {entry, {Extracted::CannotCreate, 0, out->errorText()}, nullptr};
  if (std::fseek(archive, entry.offset, SEEK_SET) != 0) return {entry, {Extracted::CannotRead, 0, core::systemErrorText(errno)}, nullptr};

  const auto originalSize = static_cast<std::uint64_t>(entry.originalSize);
  if (entry.isStored()) {
    if (!copyStored(archive, *out, originalSize, o)) {
      if (o.what == Extracted::Done) o = {Extracted::CannotWrite, 0, out->errorText()};
      return w;
    }
    o.produced = originalSize;
  } else {
    // The stream is read as far as it goes (not only its packed size), and
    // decoded in blocks straight into the file.
    archive::FileStream source(archive);
    const archive::ExplodeResult result =
        archive::explodeStream(source, originalSize, [&](auto block) { return !cancel && out->write(block); });
    if (result.error != archive::ExplodeError::None) {
      w.o = {Extracted::DecodeError, result.produced, {}, result.error};
      w.out = std::move(out);
      return w;
    }
    if (result.sinkStopped) return {entry, {Extracted::CannotWrite, 0, out->errorText()}, nullptr};
    o.produced = result.produced;
  }
  w.out = std::move(out);
  return w;
}

// Gives a written member its name; members are named in archive order, so a
// later member of the same name replaces an earlier one, as it always has.
Outcome nameMember(Written& w) {
  if (!w.out) return w.o;
  const bool named = w.out->commit();
  if (w.o.what == Extracted::DecodeError) return w.o;
  if (!named) return {Extracted::CannotWrite, 0, w.out->errorText()};
  if (w.o.produced < static_cast<std::uint64_t>(w.entry.originalSize)) w.o.what = Extracted::Short;
  return w.o;
}

// Members at least this large are worth handing to a worker.
constexpr std::uint64_t kHandedOver = 64 * 1024;

// Members are written by a worker per core while the main thread names them
// and prints their lines in archive order. At most kAhead members per worker
// wait written or queued, so memory stays bounded however many members
// there are. With one worker everything runs on the calling thread, and so
// do members too small to be worth handing over: for them, creating and
// naming the file, which the system does one at a time in a folder, costs
// more than decoding, and handing them to a worker would only add to it.
class MemberWriters {
 public:
  MemberWriters(const std::string& archivePath, unsigned workers) : m_archivePath(archivePath) {
    for (unsigned i = 0; i < workers && workers > 1; ++i) m_threads.emplace_back([this] { work(); });
  }
  ~MemberWriters() { stop(); }
  MemberWriters(const MemberWriters&) = delete;
  MemberWriters& operator=(const MemberWriters&) = delete;

  std::size_t ahead() const { return kAhead * std::max<std::size_t>(1, m_threads.size()); }

  // Queues a member: written at once when it is refused, small or there are
  // no workers (through `sameThreadArchive`), else by the next free worker.
  void add(const PakEntry& entry, Extracted refused, std::FILE* sameThreadArchive) {
    auto job = std::make_shared<Job>();
    if (refused != Extracted::Done) {
      job->written = Written{entry, {refused, 0, {}, archive::ExplodeError::None}, nullptr};
      job->done = true;
    } else if (m_threads.empty() || static_cast<std::uint64_t>(entry.originalSize) < kHandedOver) {
      job->written = writeMember(sameThreadArchive, entry, m_cancel);
      job->done = true;
    } else {
      job->written.entry = entry;
    }
    std::lock_guard lock(m_mutex);
    m_inOrder.push_back(job);
    if (!job->done) {
      m_queue.push_back(job);
      m_wake.notify_one();
    }
  }

  bool empty() const { return m_inOrder.empty(); }
  std::size_t queued() const { return m_inOrder.size(); }

  // The oldest member, once written.
  Written next() {
    std::unique_lock lock(m_mutex);
    const std::shared_ptr<Job> job = m_inOrder.front();
    m_done.wait(lock, [&] { return job->done; });
    m_inOrder.pop_front();
    return std::move(job->written);
  }

  // Stops the workers; members not yet named are thrown away.
  void stop() {
    {
      std::lock_guard lock(m_mutex);
      m_stopping = true;
      m_cancel = true;
      m_queue.clear();
      m_wake.notify_all();
    }
    for (std::thread& t : m_threads) t.join();
    m_threads.clear();
    m_inOrder.clear();
  }

 private:
  static constexpr std::size_t kAhead = 2;
  struct Job {
    Written written;
    bool done = false;
  };

  void work() {
    File archive(std::fopen(m_archivePath.c_str(), "rb"), &std::fclose);
    const int openError = errno;
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_stopping) return;
        job = m_queue.front();
        m_queue.pop_front();
      }
      Written w = archive ? writeMember(archive.get(), job->written.entry, m_cancel)
                          : Written{job->written.entry, {Extracted::CannotRead, 0, core::systemErrorText(openError)}, nullptr};
      std::lock_guard lock(m_mutex);
      job->written = std::move(w);
      job->done = true;
      m_done.notify_all();
    }
  }

  const std::string m_archivePath;
  std::vector<std::thread> m_threads;
  std::mutex m_mutex;
  std::condition_variable m_wake, m_done;
  std::deque<std::shared_ptr<Job>> m_queue, m_inOrder;
  bool m_stopping = false;
  std::atomic<bool> m_cancel = false;
};

// What an extraction will write, known from the directory before anything is.
struct Plan {
  std::uint64_t bytes = 0;   // the original sizes of every member written
  bool anyHandedOver = false;  // a member large enough for a worker
};

Plan planExtraction(std::FILE* archive, const std::string& archivePath, const MemberFilter& selected) {
  PakDirectoryReader directory(archive);
  Plan plan;
  for (PakEntry entry; directory.next(entry);)
    if (selected.selects(entry.name) && refusal(entry, archivePath, directory) == Extracted::Done) {
      plan.bytes += static_cast<std::uint64_t>(entry.originalSize);
      plan.anyHandedOver = plan.anyHandedOver || static_cast<std::uint64_t>(entry.originalSize) >= kHandedOver;
    }
  return plan;
}

// Before anything is written: the original sizes of every member the run
// will write must fit the free space of the current folder. Entries may
// share data, so a small archive can ask for far more than its own size.
bool fitsFreeSpace(const Plan& plan) {
  const std::uint64_t needed = plan.bytes;
  struct statvfs disk;
  if (needed == 0 || ::statvfs(".", &disk) != 0) return true;  // nothing to write, or nothing known to check
  const std::uint64_t available = std::uint64_t{disk.f_bavail} * disk.f_frsize;
  if (needed <= available) return true;
  std::printf("%s : %llu bytes to extract, %llu bytes free\n", core::systemErrorText(ENOSPC).c_str(),
              static_cast<unsigned long long>(needed), static_cast<unsigned long long>(available));
  return false;
}

}  // namespace

void printUsage() {
  std::printf(
      "ARCEX 2.03\n"
      "[USAGE] : arcex -command filename [filter]\n"
      "\n"
      "\tcommand\t\tfilter\n"
      "\n"
      "\t-l : list\t*.* (default)\n"
      "\t-e : extract\t*.extention\n"
      "\t\t\tfilename\n"
      "\n"
      "exit status : 1 done, 0 failed, 2 decode error, 3 some members not extracted\n"
      "\n");
}

int ProcessArchive(const std::string& archivePath, const std::string& command, const std::string& filter,
                   unsigned workers) {
  const bool extracting = command == "-e";
  if (!extracting && command != "-l") {
    printUsage();
    return kExitFailed;
  }
  const MemberFilter selected(filter);

  // A folder is not found as an archive; a file the system refuses to open
  // is named with the system's reason.
  std::error_code isFolder;
  File archive(std::filesystem::is_directory(archivePath, isFolder) ? nullptr : std::fopen(archivePath.c_str(), "rb"),
               &std::fclose);
  if (!archive) {
    const int error = errno;
    if (error == ENOENT || std::filesystem::is_directory(archivePath, isFolder))
      std::printf("File not found : %s\n", archivePath.c_str());
    else
      std::printf("Cannot open : %s (%s)\n", archivePath.c_str(), core::systemErrorText(error).c_str());
    return kExitFailed;
  }
  PakDirectoryReader directory(archive.get());
  if (!directory.headerComplete() || directory.header().magic != core::kResourceMagic) {
    std::printf("Bad file format : %s\n", archivePath.c_str());
    return kExitFailed;
  }
  const Plan plan = extracting ? planExtraction(archive.get(), archivePath, selected) : Plan{};
  if (extracting && !fitsFreeSpace(plan)) return kExitFailed;

  bool incomplete = false;
  if (!extracting) {
    for (PakEntry entry; directory.next(entry);)
      if (selected.selects(entry.name)) {
        printName(entry.name);
        std::printf("\n");
      }
  } else {
    // Without a member worth handing over, workers would only cost their
    // start and the locking a second thread brings to the whole program.
    MemberWriters writers(archivePath, plan.anyHandedOver ? workers : 1);
    // Names the oldest member and prints its line; false on a decode error, which ends the run.
    auto finishOldest = [&] {
      Written w = writers.next();
      const Outcome o = nameMember(w);
      printName(w.entry.name);
      if (o.what == Extracted::DecodeError) {
        std::printf("%s\n", std::string(archive::explodeErrorMessage(o.error)).c_str());
        return false;
      }
      incomplete = incomplete || o.what != Extracted::Done;
      if (o.what == Extracted::Done)
        std::printf("%8ld bytes extracted", static_cast<long>(w.entry.originalSize));
      else if (o.what == Extracted::Short)
        std::printf("%8llu of %ld bytes extracted", static_cast<unsigned long long>(o.produced),
                    static_cast<long>(w.entry.originalSize));
      else
        printNotExtracted(o);
      std::printf("\n");
      return true;
    };
    for (PakEntry entry; directory.next(entry);) {
      if (!selected.selects(entry.name)) continue;
      writers.add(entry, refusal(entry, archivePath, directory), archive.get());
      while (writers.queued() >= writers.ahead())
        if (!finishOldest()) return kExitDecodeError;
    }
    while (!writers.empty())
      if (!finishOldest()) return kExitDecodeError;
  }
  if (directory.truncated()) {
    std::printf("Directory ends early : %s\n", archivePath.c_str());
    // An extraction has written the members before the end: it ended, but
    // the members the directory claims beyond it were not extracted.
    return extracting ? kExitIncomplete : kExitFailed;
  }
  return incomplete ? kExitIncomplete : kExitDone;
}

}  // namespace zen::arcex
