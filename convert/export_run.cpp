#include "convert/export_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/data_claims.h"
#include "archive/explode.h"
#include "archive/member_decoding.h"
#include "archive/pak_directory.h"
#include "archive/path_helpers.h"
#include "archive/zip_as_pak.h"
#include "convert/conversion_output.h"
#include "core/file_kind.h"
#include "core/open_file_reader.h"
#include "core/output_file.h"
#include "core/printable_text.h"
#include "core/regular_file.h"
#include "core/usable_cores.h"
#include "core/whole_file.h"
#include "images/picture_conversion.h"
#include "models/exchange/model_conversion.h"
#include "sound/sound_conversion.h"

namespace zen::convert {

namespace fs = std::filesystem;

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
using SharedFile = std::shared_ptr<std::FILE>;
// Opens a regular file for reading; never waits on a FIFO put in its place.
FilePtr openRead(const fs::path& path) {
  const int fd = core::openRegularFile(path);
  std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
  if (fd >= 0 && !file) ::close(fd);
  return {file, std::fclose};
}

// What a folder is, however its path is spelled.
using FolderId = std::pair<dev_t, ino_t>;
std::optional<FolderId> folderId(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return FolderId{info.st_dev, info.st_ino};
}

// One file or archive member to export.
struct Task {
  std::string label;
  fs::path outputBase;  // the outputs are this path with their suffixes
  fs::path source;      // the loose file, or the archive
  bool member = false;
  std::uint64_t offset = 0;
  std::uint64_t packedSize = 0;
  std::uint64_t size = 0;  // original size: what the progress counts
  std::uint64_t archiveSize = 0;  // a member's: the length of its archive
  // The names of the archive's members, for a member named as a mesh (its texture names its bitmap among them).
  std::shared_ptr<const std::set<std::string>> memberNames;
  // The file or archive as the walk opened it. Workers read this one, never
  // the name again: an updater or a save may have given it to another file.
  SharedFile opened;
};

enum class Outcome { Converted, Copied, Failed };

// A bounded queue: the walk waits while the workers catch up, so memory does
// not grow with the number of files.
class TaskQueue {
 public:
  explicit TaskQueue(std::size_t capacity) : m_capacity(capacity) {}
  void push(Task task) {
    std::unique_lock lock(m_mutex);
    m_notFull.wait(lock, [&] { return m_tasks.size() < m_capacity; });
    m_tasks.push_back(std::move(task));
    m_notEmpty.notify_one();
  }
  std::optional<Task> pop() {
    std::unique_lock lock(m_mutex);
    m_notEmpty.wait(lock, [&] { return !m_tasks.empty() || m_closed; });
    if (m_tasks.empty()) return std::nullopt;
    Task task = std::move(m_tasks.front());
    m_tasks.pop_front();
    m_notFull.notify_all();
    return task;
  }
  // Returns once the workers have taken every task.
  void waitUntilEmpty() {
    std::unique_lock lock(m_mutex);
    m_notFull.wait(lock, [&] { return m_tasks.empty(); });
  }
  void close() {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_notEmpty.notify_all();
  }

 private:
  std::size_t m_capacity;
  std::deque<Task> m_tasks;
  bool m_closed = false;
  std::mutex m_mutex;
  std::condition_variable m_notFull, m_notEmpty;
};

}  // namespace

unsigned workerCount(unsigned requested, bool forced, unsigned processors) {
  processors = std::max(1u, processors);  // 0: the system cannot tell
  if (requested == 0) return processors;
  return forced ? requested : std::min(requested, processors);
}

namespace {

constexpr const char* kOutsideArchive = "not exported: its data lies outside the archive";

std::string archiveFolderName(const fs::path& archive) {
  const std::string name = archive.filename().string();
  if (name.size() > 4 && (name.ends_with(".pak") || name.ends_with(".PAK"))) return name.substr(0, name.size() - 4);
  return name + ".d";
}

// An archive a nested archive is inside, from the loose one down.
struct Ancestor {
  SharedFile file;
  std::uint64_t size = 0;
  std::string name;
};
using Ancestry = std::vector<Ancestor>;

// A new empty file in memory, for a nested archive decoded whole.
SharedFile memoryFile() {
  const int fd = ::memfd_create("nested archive", MFD_CLOEXEC);
  std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "w+b");
  if (fd >= 0 && !file) ::close(fd);
  return file ? SharedFile(file, std::fclose) : SharedFile();
}

// Whether the two open files hold the same `size` bytes.
bool sameBytes(int a, int b, std::uint64_t size) {
  std::vector<std::uint8_t> left(std::size_t{64} << 10), right(left.size());
  for (std::uint64_t at = 0; at < size;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left.size(), size - at));
    if (::pread(a, left.data(), want, static_cast<off_t>(at)) != static_cast<ssize_t>(want) ||
        ::pread(b, right.data(), want, static_cast<off_t>(at)) != static_cast<ssize_t>(want) ||
        !std::equal(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(want), right.begin()))
      return false;
    at += want;
  }
  return true;
}

class Exporter {
 public:
  Exporter(const ExportOptions& options, std::ostream& progressOut)
      : m_options(options),
        m_progressOut(progressOut),
        m_workerCount(workerCount(options.workers, options.forceWorkers, core::usableCores())),
        m_queue(4 * m_workerCount) {}

  RunSummary run(const std::vector<std::string>& paths) {
    std::error_code ec;
    fs::create_directories(m_options.outputDir, ec);
    if (!fs::is_directory(m_options.outputDir, ec)) {
      m_summary.failures.push_back({m_options.outputDir.string(), "the output folder cannot be made"});
      return m_summary;
    }
    ownFolder(m_options.outputDir);
    if (m_options.progress) {
      m_counting = true;
      for (const std::string& path : paths) walk(path);
      m_counting = false;
    }
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < m_workerCount; ++i) workers.emplace_back([this] { work(); });
    std::thread bar;
    if (m_options.progress) bar = std::thread([this] { drawProgress(); });
    for (const std::string& path : paths) walk(path);
    m_queue.close();
    for (std::thread& t : workers) t.join();
    m_finished = true;
    if (bar.joinable()) bar.join();
    const auto byItem = [](const Failure& a, const Failure& b) { return a.item < b.item; };
    std::sort(m_summary.failures.begin(), m_summary.failures.end(), byItem);
    std::sort(m_summary.notes.begin(), m_summary.notes.end(), byItem);
    return m_summary;
  }

 private:
  // ---- The walk (one thread): finds the work, makes the folders ----

  void walk(const std::string& given) {
    const fs::path path(given);
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return fail(given, "does not exist");
    if (fs::is_directory(status)) {
      const fs::path top = fs::weakly_canonical(fs::absolute(path, ec), ec).filename();
      const fs::path outTop = m_options.outputDir / top;
      if (!readable(path, given) || !makeFolder(outTop, given)) return;
      if (folderId(outTop) == folderId(path)) return fail(given, "not exported: its output folder is the folder itself");
      fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
      if (ec) return fail(given, "cannot be read: " + ec.message());
      for (; it != end; it.increment(ec)) {
        if (ec) {
          fail(given, "cannot be read completely: " + ec.message());
          break;
        }
        const fs::path relative = it->path().lexically_relative(path);
        const std::string label = (top / relative).string();
        const fs::file_status target = it->status(ec);  // what a symbolic link leads to
        if (it->is_symlink(ec)) {
          // A link to a file is followed, as users expect; a link to a
          // folder never is (it could lead outside the input, or round).
          it.disable_recursion_pending();
          if (fs::is_regular_file(target))
            file(it->path(), outTop / relative, label);
          else if (fs::is_directory(target))
            fail(label, "not exported: a symbolic link to a folder is not followed");
          else
            fail(label, fs::exists(target) ? "not exported: a symbolic link to something that is not a regular file"
                                           : "not exported: a symbolic link to nothing");
        } else if (fs::is_directory(target)) {
          // Never the outputs of this run, whatever the spelling of the paths.
          if (isOwnFolder(it->path()) || !readable(it->path(), label) ||
              !makeFolder(outTop / relative, it->path().string()))
            it.disable_recursion_pending();
        } else if (fs::is_regular_file(target)) {
          file(it->path(), outTop / relative, label);
        } else {
          fail(label, "not exported: not a regular file (a FIFO, a device or a socket)");
        }
      }
    } else if (fs::is_regular_file(status)) {
      // A name shown in place of the path's is a file's name, never a way out.
      const fs::path shown = fs::path(m_options.shownAs).filename();
      if (shown.empty() || shown == "." || shown == "..") file(path, m_options.outputDir / path.filename(), given);
      else file(path, m_options.outputDir / shown, m_options.shownAs);
    } else {
      fail(given, "is neither a file nor a folder");
    }
  }

  bool makeFolder(const fs::path& folder, const std::string& label) {
    if (m_counting) return ownFolder(folder), true;  // made in the real walk; one from an earlier run is passed over too
    // A link inside the output folder (not the folder itself, which the user
    // named) would send the outputs elsewhere: it is never followed.
    fs::path step = m_options.outputDir;
    for (const fs::path& part : folder.lexically_relative(m_options.outputDir)) {
      if (part == "." || part.empty()) continue;
      step /= part;
      std::error_code linkError;
      if (fs::is_symlink(step, linkError)) {
        fail(label, step.string() + " is a symbolic link inside the output folder; it is not followed");
        return false;
      }
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (fs::is_directory(folder, ec)) return ownFolder(folder), true;
    fail(label, "cannot make the folder " + folder.string());
    return false;
  }

  // The folders this run writes into, which the walk never enters.
  void ownFolder(const fs::path& folder) {
    if (const auto id = folderId(folder)) m_ownFolders.insert(*id);
  }
  bool isOwnFolder(const fs::path& folder) const {
    const auto id = folderId(folder);
    return id && m_ownFolders.count(*id);
  }

  // Whether the folder's entries can be listed; if not, a failure says why.
  bool readable(const fs::path& folder, const std::string& label) {
    std::error_code ec;
    fs::directory_iterator probe(folder, ec);
    if (!ec) return true;
    fail(label, "cannot be read: " + ec.message());
    return false;
  }

  void file(const fs::path& path, const fs::path& outputBase, const std::string& label) {
    std::uint8_t head[core::kClassifyHeadSize] = {};
    FilePtr opened = openRead(path);
    if (!opened) return fail(label, "cannot be opened");
    SharedFile in(opened.release(), std::fclose);
    const std::size_t got = std::fread(head, 1, sizeof head, in.get());
    if (core::classifyFile(std::span(head, got), outputBase.filename().string()).kind == core::FileKind::Archive)
      return archive(in, path, outputBase, label);
    struct stat info {};
    const std::uint64_t size = ::fstat(::fileno(in.get()), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    add({label, outputBase, path, false, 0, size, size, 0, nullptr, std::move(in)});
  }

  // `above` are the archives this one is inside (none for a loose archive).
  void archive(const SharedFile& in, const fs::path& path, const fs::path& outputBase, const std::string& label,
               const Ancestry& above = {}) {
    if (std::fseek(in.get(), 0, SEEK_SET) != 0) return fail(label, "cannot be read");
    archive::PakDirectoryReader reader(in.get());
    Ancestry ancestry = above;
    ancestry.push_back({in, reader.fileSize(), outputBase.filename().string()});
    const fs::path folder = outputBase.parent_path() / archiveFolderName(outputBase);
    if (!makeFolder(folder, label)) return;
    auto names = std::make_shared<std::set<std::string>>();
    std::vector<Task> meshes;
    using Claim = archive::DataClaims::Result;
    archive::DataClaims claims;
    archive::PakEntry entry;
    std::string other;
    while (reader.next(entry)) {
      if (m_options.chosenMembers && !m_options.chosenMembers(entry)) continue;
      const std::string item = label + ": " + entry.name;
      const auto start = static_cast<std::uint64_t>(entry.offset), end = start + static_cast<std::uint64_t>(entry.packedSize);
      if (!archive::isPlainFileName(entry.name)) {
        fail(item, "not exported: the member's name is not a plain file name");
      } else if (!reader.dataInFile(entry)) {
        fail(item, kOutsideArchive);
      } else if (!names->insert(entry.name).second) {
        fail(item, "not exported: an earlier member has the same name");
      } else if (const Claim claim = m_options.sharedData ? Claim::Claimed : claims.claim(start, end, entry.name, other);
                 claim != Claim::Claimed) {
        // An alias of a member already exported is no failure (the game's
        // archives have them); a part of another member's data is damage.
        if (claim == Claim::Same)
          note(item, "not exported: an alias of " + other + " (--shared exports it too)");
        else
          fail(item, "not exported: its data overlaps that of " + other + " (--shared exports it too)");
      } else {
        Task task{item, folder / entry.name, path, true, static_cast<std::uint64_t>(entry.offset),
                  static_cast<std::uint64_t>(entry.packedSize), static_cast<std::uint64_t>(entry.originalSize), reader.fileSize(), nullptr,
                  in};
        // A mesh waits for the whole list of names, to find the bitmaps its textures name.
        if (namedAsMesh(entry.name))
          meshes.push_back(std::move(task));
        else if (!m_options.recursive || !nestedArchive(task, entry.name, folder, ancestry))
          add(std::move(task));
      }
    }
    for (Task& task : meshes) {
      task.memberNames = names;
      add(std::move(task));
    }
    if (reader.truncated())
      fail(label, "the directory ends early, after " + std::to_string(reader.entriesRead()) + " of " +
                      std::to_string(reader.header().entryCount) + " members");
  }

  // A member that is itself an archive (a PAK by its header, or a ZIP file),
  // decoded into memory and exported as a folder of its members. False when
  // it is none, or when it is refused (the summary says why), for it to be
  // exported as the file it is.
  bool nestedArchive(const Task& task, const std::string& name, const fs::path& folder, const Ancestry& ancestry) {
    std::vector<std::uint8_t> head;
    decodeTask(task, [&](std::span<const std::uint8_t> block) {
      const std::size_t take = std::min(block.size(), core::kClassifyHeadSize - head.size());
      head.insert(head.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(take));
      return head.size() < core::kClassifyHeadSize;
    });
    const bool zip = archive::startsAsZip(head);
    if (!zip && core::classifyFile(head, name).kind != core::FileKind::Archive) return false;
    const auto refuse = [&](const std::string& why) {
      fail(task.label, "exported as it is, not as a folder: " + why);
      return false;
    };
    if (static_cast<int>(ancestry.size()) > kMaxNesting)
      return refuse("archives nest deeper than " + std::to_string(kMaxNesting) + " here");
    std::uint64_t held = 0;  // by the archives on the way down, the loose one apart
    for (std::size_t i = 1; i < ancestry.size(); ++i) held += ancestry[i].size;
    const std::uint64_t room = kNestedArchiveBudget - std::min(kNestedArchiveBudget, held);
    if (task.size > room)
      return refuse("with the archives it is inside it would hold more than " +
                    std::to_string(kNestedArchiveBudget >> 20) + " MiB in memory");
    SharedFile bytes = memoryFile();
    if (!bytes) return refuse("no memory for it");
    bool written = true;
    const archive::MemberDecodeResult decoded = decodeTask(task, [&](std::span<const std::uint8_t> block) {
      return written = std::fwrite(block.data(), 1, block.size(), bytes.get()) == block.size();
    });
    // A member that does not decode is exported as it is, and its copy says why.
    if (decoded.outcome != archive::MemberDecodeOutcome::Complete || !written || std::fflush(bytes.get()) != 0)
      return false;
    for (const Ancestor& above : ancestry)
      if (above.size == task.size && sameBytes(::fileno(above.file.get()), ::fileno(bytes.get()), task.size))
        return refuse("it holds the same bytes as " + above.name + ", which it is inside");
    SharedFile listed = bytes;
    if (zip) {  // its members as a PAK in memory
      const core::StdioFile reader = core::readerOfOpenFile(::fileno(bytes.get()));
      if (!reader) return refuse("it cannot be read again");
      const archive::ZipAsPak made = archive::zipAsPak(reader.get(), room - task.size);
      if (!made.problem.empty()) return refuse(made.problem);
      listed = memoryFile();
      if (!listed || std::fwrite(made.pak.data(), 1, made.pak.size(), listed.get()) != made.pak.size() ||
          std::fflush(listed.get()) != 0)
        return refuse("no memory for its members");
    }
    archive(listed, fs::path(name), folder / name, task.label, ancestry);
    // Its members are exported before the next archive is held in memory.
    m_queue.waitUntilEmpty();
    return true;
  }

  void add(Task task) {
    if (m_counting) {
      ++m_totalFiles;
      m_totalBytes += task.size;
    } else {
      m_queue.push(std::move(task));
    }
  }

  void fail(const std::string& item, const std::string& reason) {
    if (m_counting) return;
    std::lock_guard lock(m_mutex);
    m_summary.failures.push_back({item, reason});
  }
  void note(const std::string& item, const std::string& text) {
    if (m_counting) return;
    std::lock_guard lock(m_mutex);
    m_summary.notes.push_back({item, text});
  }

  // ---- The workers ----

  void work() {
    while (std::optional<Task> task = m_queue.pop()) {
      if (m_options.stop && *m_options.stop) {  // the queue is drained, nothing more is done
        std::lock_guard lock(m_mutex);
        m_summary.stopped = true;
        continue;
      }
      std::string error, note;
      Outcome outcome = Outcome::Failed;
      try {
        outcome = exportOne(*task, error, note);
      } catch (const std::bad_alloc&) {
        error = "not enough memory";
      } catch (const std::exception& e) {
        error = e.what();
      }
      {
        std::lock_guard lock(m_mutex);
        if (outcome == Outcome::Converted) ++m_summary.converted;
        if (outcome == Outcome::Copied) ++m_summary.copied;
        if (outcome == Outcome::Failed) m_summary.failures.push_back({task->label, error});
        if (!note.empty()) m_summary.notes.push_back({task->label, note});
      }
      ++m_doneFiles;
      m_doneBytes += task->size;
      if (m_options.filesDone) ++*m_options.filesDone;
    }
  }

  Outcome exportOne(const Task& task, std::string& error, std::string& note) {
    if (task.size > kMaxResourceInMemory) return copyLarge(task, error);
    std::vector<std::uint8_t> bytes;
    if (!load(task, bytes, error)) return Outcome::Failed;
    const std::string baseName = task.outputBase.filename().string();
    core::Conversion conversion;
    switch (core::classifyFile(bytes, baseName).exportForm()) {
      case core::ExportForm::Png: conversion = images::bitmapToPng(bytes); break;
      case core::ExportForm::Palette: conversion = images::paletteToStandard(bytes, baseName); break;
      case core::ExportForm::Models: conversion = models::meshToModels(bytes, baseName, pictureLookup(task)); break;
      case core::ExportForm::Wav: {
        const fs::path wav = task.outputBase.string() + ".wav";
        if (!m_claims.claim({wav}, task.label, error)) return Outcome::Failed;
        return sound::soundEffectToWav(bytes, wav, error) ? Outcome::Converted : Outcome::Failed;
      }
      case core::ExportForm::Folder:
      case core::ExportForm::Copy: {
        if (!m_claims.claim({task.outputBase}, task.label, error)) return Outcome::Failed;
        std::string why;
        if (core::writeWholeFile(task.outputBase, bytes, &why)) return Outcome::Copied;
        error = "cannot write " + task.outputBase.string() + ": " + why;
        return Outcome::Failed;
      }
    }
    note = conversion.note;
    if (!conversion.ok) {
      error = conversion.error;
      return Outcome::Failed;
    }
    if (!m_claims.claim(piecePaths(task.outputBase, conversion), task.label, error)) return Outcome::Failed;
    return writePieces(task.outputBase, conversion, error) ? Outcome::Converted : Outcome::Failed;
  }

  // A member decoded into `sink` as the archive library decodes it: its
  // entry checked against the archive, never more than its original size.
  // A stream that goes on past that size gives that much, as arcex does.
  archive::MemberDecodeResult decodeTask(const Task& task, const archive::MemberSink& sink) {
    std::FILE* in = readerOf(task);
    if (!in) return {archive::MemberDecodeOutcome::CannotRead};
    const archive::PakEntry entry{{}, static_cast<std::int32_t>(task.offset), static_cast<std::int32_t>(task.packedSize),
                                  static_cast<std::int32_t>(task.size)};
    archive::MemberDecodeResult result = archive::decodeMember(in, task.archiveSize, entry, sink);
    if (result.outcome == archive::MemberDecodeOutcome::Longer) result.outcome = archive::MemberDecodeOutcome::Complete;
    return result;
  }
  static std::string shortStreamText(const archive::MemberDecodeResult& result, const Task& task) {
    return "the member's stream ends after " + std::to_string(result.produced) + " of " + std::to_string(task.size) +
           " bytes";
  }

  static bool namedAsMesh(const std::string& name) {
    std::string extension = name.size() > 4 ? name.substr(name.size() - 4) : std::string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".msh" || extension == ".amh";
  }

  // The picture of a bitmap that a mesh's texture text names, when that
  // bitmap lies beside the mesh (in its folder or archive) and so is exported too.
  static models::PictureLookup pictureLookup(const Task& task) {
    return [&task](const std::string& text) -> std::string {
      if (text.size() <= 4 || !archive::isPlainFileName(text)) return {};
      std::string extension = text.substr(text.size() - 4);
      for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (extension != ".btm") return {};
      std::error_code ec;
      const bool beside = task.member ? task.memberNames && task.memberNames->count(text) != 0
                                      : fs::is_regular_file(task.source.parent_path() / text, ec);
      return beside ? text + ".png" : std::string();
    };
  }

  // The task's whole content in memory: a loose file, a stored member, or an
  // imploded member decoded up to its original size.
  bool load(const Task& task, std::vector<std::uint8_t>& bytes, std::string& error) {
    if (!task.member) {
      std::FILE* in = readerOf(task);
      if (!in) {
        error = "cannot read the file";
        return false;
      }
      return core::readStreamLimited(in, kMaxResourceInMemory, bytes, error);
    }
    if (!readerOf(task)) {
      error = "cannot read the archive";
      return false;
    }
    // No reservation by the claimed size: the buffer grows with what the stream really gives.
    const archive::MemberDecodeResult r = decodeTask(task, [&](auto block) {
      bytes.insert(bytes.end(), block.begin(), block.end());
      return true;
    });
    using enum archive::MemberDecodeOutcome;
    switch (r.outcome) {
      case Complete: return true;
      case OutsideArchive: error = kOutsideArchive; break;
      case CannotRead: error = "cannot read the member's data"; break;
      case DecodeError:
        error = std::string("the member cannot be decoded: ") + std::string(archive::explodeErrorMessage(r.error));
        break;
      case Short: error = shortStreamText(r, task); break;
      case Longer:
      case Stopped: error = "cannot read the member's data"; break;
    }
    return false;
  }

  // A file or member too large to hold: copied as it streams, unless it is a
  // resource, which could only be converted whole.
  Outcome copyLarge(const Task& task, std::string& error) {
    if (!m_claims.claim({task.outputBase}, task.label, error)) return Outcome::Failed;
    core::OutputFile out(task.outputBase);
    bool headChecked = false;
    const auto sink = [&](std::span<const std::uint8_t> block) {
      if (!headChecked) {
        headChecked = true;
        const core::ExportForm form = core::classifyFile(block, task.outputBase.filename().string()).exportForm();
        if (form != core::ExportForm::Copy && form != core::ExportForm::Folder) {
          error = "too large to convert (over " + std::to_string(kMaxResourceInMemory) + " bytes)";
          return false;
        }
      }
      return out.write(block);
    };
    if (task.member) {
      const archive::MemberDecodeResult r = decodeTask(task, sink);
      using enum archive::MemberDecodeOutcome;
      if (r.outcome == OutsideArchive) error = kOutsideArchive;
      if (r.outcome == CannotRead) error = "cannot be read completely";
      if (r.outcome == DecodeError) error = std::string(archive::explodeErrorMessage(r.error));
      if (r.outcome == Short) error = shortStreamText(r, task);
    } else {
      std::FILE* in = readerOf(task);
      if (!in) {
        error = "cannot be read";
        return Outcome::Failed;
      }
      std::vector<std::uint8_t> block(1 << 20);
      for (std::uint64_t left = task.size; left > 0;) {
        const std::size_t n = std::fread(block.data(), 1, static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size())), in);
        if (n == 0) {
          error = "cannot be read completely";
          return Outcome::Failed;
        }
        if (!sink(std::span(block).first(n))) break;
        left -= n;
      }
    }
    if (!error.empty()) return Outcome::Failed;
    if (!out.commit()) {
      error = "cannot write " + task.outputBase.string() + ": " + out.errorText();
      return Outcome::Failed;
    }
    return Outcome::Copied;
  }

  // The worker's own stream over the file the task's walk opened, at its
  // start; kept while the worker's tasks come from the same archive.
  static std::FILE* readerOf(const Task& task) {
    thread_local SharedFile readerFor;
    thread_local core::StdioFile reader(nullptr, std::fclose);
    if (!reader || readerFor != task.opened) {
      reader = task.opened ? core::readerOfOpenFile(::fileno(task.opened.get())) : core::StdioFile(nullptr, std::fclose);
      readerFor = task.opened;
    }
    if (reader && std::fseek(reader.get(), 0, SEEK_SET) != 0) return nullptr;
    return reader.get();
  }

  // ---- Progress ----

  void drawProgress() {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::size_t lastWidth = 0;
    for (;;) {
      const bool last = m_finished;  // the last drawing shows the finished count
      const std::uint64_t files = m_doneFiles, bytes = m_doneBytes;
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      const double part = m_totalBytes ? double(bytes) / double(m_totalBytes)
                          : m_totalFiles ? double(files) / double(m_totalFiles) : 1.0;
      constexpr int kBarWidth = 30;
      const int filled = static_cast<int>(part * kBarWidth);
      char line[200];
      const double left = part > 0.01 ? seconds * (1 - part) / part : -1;
      std::snprintf(line, sizeof line, "\r[%s%s] %llu/%llu files, %.1f/%.1f MB, %s", std::string(filled, '#').c_str(),
                    std::string(kBarWidth - filled, '.').c_str(), static_cast<unsigned long long>(files),
                    static_cast<unsigned long long>(m_totalFiles), bytes / 1e6, m_totalBytes / 1e6,
                    left < 0 ? "time left unknown" : (std::to_string(static_cast<long>(left + 0.5)) + " s left").c_str());
      m_progressOut << line << std::flush;
      lastWidth = std::strlen(line);
      if (last) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    m_progressOut << '\r' << std::string(lastWidth, ' ') << '\r' << std::flush;
  }

  const ExportOptions& m_options;
  std::ostream& m_progressOut;
  unsigned m_workerCount;
  TaskQueue m_queue;
  std::mutex m_mutex;  // guards m_summary
  RunSummary m_summary;
  OutputClaims m_claims;
  std::set<FolderId> m_ownFolders;  // the walk's own
  bool m_counting = false;
  std::uint64_t m_totalFiles = 0, m_totalBytes = 0;
  std::atomic<std::uint64_t> m_doneFiles{0}, m_doneBytes{0};
  std::atomic<bool> m_finished{false};
};

}  // namespace

RunSummary runExport(const std::vector<std::string>& paths, const ExportOptions& options, std::ostream& progressOut) {
  Exporter exporter(options, progressOut);
  return exporter.run(paths);
}

std::string summaryText(const RunSummary& summary) {
  std::string text = std::to_string(summary.converted) + " converted, " + std::to_string(summary.copied) +
                     " copied, " + std::to_string(summary.failures.size()) + " failed\n";
  // Names come from archives and folders: printed with their control characters escaped.
  const auto line = [&](const char* kind, const Failure& f) {
    text += kind + core::printableText(f.item) + ": " + core::printableText(f.reason) + "\n";
  };
  for (const Failure& f : summary.failures) line("failed: ", f);
  for (const Failure& n : summary.notes) line("note: ", n);
  if (summary.stopped) text += "stopped before the end\n";
  return text;
}

}  // namespace zen::convert
