#include "tools/arcpack/pack_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "archive/implode.h"
#include "archive/pak_directory.h"
#include "archive/pak_writer.h"
#include "archive/path_helpers.h"
#include "core/output_file.h"

namespace zen::arcpack {

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

constexpr std::size_t kBlock = 256 * 1024;
constexpr std::uint64_t kAhead = 4 << 20;  // files imploded ahead into memory are no larger

struct Source {
  std::string path;
  std::string name;
  std::uint64_t size = 0;
  std::uint32_t offset = 0;
  std::uint32_t packedSize = 0;
};

std::string reason() { return std::strerror(errno); }

std::string checkSources(const std::vector<std::string>& files, std::vector<Source>& sources) {
  std::set<std::string> names;
  for (const std::string& path : files) {
    Source s{path, archive::GetFileName(path)};
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return "cannot read " + path + ": " + reason();
    if (!S_ISREG(info.st_mode)) return path + " is not a file";
    if (!archive::isPlainFileName(s.name)) return path + " has no usable file name";
    if (s.name.size() > archive::kPakMaxNameLength) return s.name + ": member names are at most 127 bytes long";
    if (!names.insert(s.name).second) return "two files would both be named " + s.name + " in the archive";
    s.size = static_cast<std::uint64_t>(info.st_size);
    if (s.size > archive::kPakFormatLimit) return path + " is larger than an archive member can be (2 GiB)";
    sources.push_back(std::move(s));
  }
  return {};
}

// Copies the rest of `from`; `read` gets the bytes it held.
bool copyFile(std::FILE* from, core::OutputFile& to, std::uint64_t& read) {
  std::vector<std::uint8_t> block(kBlock);
  read = 0;
  for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), from)) > 0;) {
    if (!to.write(std::span(block).first(n))) return false;
    read += n;
  }
  return !std::ferror(from);
}

std::string cannotWrite(const core::OutputFile& out) { return "cannot write the archive: " + out.errorText(); }

// An encoder for the options, to be started on each file in turn.
archive::Imploder newImploder(const PackOptions& options) {
  return archive::Imploder(options.dictionarySize, {},
                           options.smallest ? archive::ImplodeLevel::Smallest : archive::ImplodeLevel::Default);
}

// Implodes the rest of `in` into `sink`; `read` gets the bytes it held (not
// what its size said before: a file may change while it is read). False
// when the file cannot be read.
bool implodeFile(std::FILE* in, archive::Imploder& imploder, const archive::Imploder::Sink& sink, std::uint64_t& read) {
  imploder.restart(sink);
  std::vector<std::uint8_t> block(kBlock);
  read = 0;
  for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), in)) > 0;) {
    imploder.write({block.data(), n});
    read += n;
  }
  if (std::ferror(in)) return false;
  imploder.finish();
  return true;
}

// A file imploded into memory ahead of its turn, or why it could not be read.
struct Imploded {
  std::vector<std::uint8_t> stream;
  std::uint64_t read = 0;  // the bytes the stream holds
  std::string problem;
};

Imploded implodeAhead(const Source& s, archive::Imploder& imploder) {
  Imploded result;
  File in(std::fopen(s.path.c_str(), "rb"), &std::fclose);
  if (!in || !implodeFile(in.get(), imploder, [&](auto block) { result.stream.insert(result.stream.end(), block.begin(), block.end()); }, result.read))
    result.problem = "cannot read " + s.path + ": " + reason();
  return result;
}

// Files up to kAhead bytes imploded into memory by worker threads, at most
// two per worker ahead of the member being written; larger ones are left to
// the caller, to implode in their turn straight into the archive.
class ImplodedAhead {
 public:
  ImplodedAhead(const std::vector<Source>& sources, const PackOptions& options, unsigned workers)
      : m_sources(sources), m_options(options), m_window(2 * workers) {
    for (unsigned i = 0; i < workers; ++i) m_threads.emplace_back([this] { work(); });
  }
  ~ImplodedAhead() {
    {
      std::lock_guard lock(m_mutex);
      m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread& t : m_threads) t.join();
  }
  ImplodedAhead(const ImplodedAhead&) = delete;
  ImplodedAhead& operator=(const ImplodedAhead&) = delete;

  // Source i's stream, once imploded; nothing for a file left to the caller.
  // Sources are taken in order.
  std::optional<Imploded> take(std::size_t i) {
    std::unique_lock lock(m_mutex);
    m_taken = i + 1;
    m_changed.notify_all();
    if (!byWorkers(i)) return std::nullopt;
    m_changed.wait(lock, [&] { return m_done.contains(i); });
    Imploded result = std::move(m_done[i]);
    m_done.erase(i);
    return result;
  }

 private:
  bool byWorkers(std::size_t i) const { return m_sources[i].size <= kAhead; }

  void work() {
    archive::Imploder imploder = newImploder(m_options);
    std::unique_lock lock(m_mutex);
    for (;;) {
      m_changed.wait(lock, [&] { return m_stopping || (m_next < m_sources.size() && m_next < m_taken + m_window); });
      if (m_stopping) return;
      const std::size_t i = m_next++;
      if (!byWorkers(i)) continue;
      lock.unlock();
      Imploded result = implodeAhead(m_sources[i], imploder);
      lock.lock();
      m_done[i] = std::move(result);
      m_changed.notify_all();
    }
  }

  const std::vector<Source>& m_sources;
  const PackOptions& m_options;
  const std::size_t m_window;
  std::vector<std::thread> m_threads;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::size_t m_next = 0;   // the next source a worker takes
  std::size_t m_taken = 0;  // sources before this are being written or written
  std::map<std::size_t, Imploded> m_done;
  bool m_stopping = false;
};

// Appends one member at the archive's current end; fills in its offset and
// packed size. `ahead`, when given, is its stream, imploded already;
// otherwise `imploder` implodes it.
std::string addMember(core::OutputFile& out, Source& s, const PackOptions& options, Imploded* ahead,
                      archive::Imploder& imploder) {
  const std::uint64_t offset = out.size();
  if (offset + s.size > archive::kPakFormatLimit) return "the archive would exceed 2 GiB";
  s.offset = static_cast<std::uint32_t>(offset);
  if (ahead && !ahead->problem.empty()) return ahead->problem;

  // The file is opened only when it is read here: a stream imploded ahead
  // that is smaller than the file needs it no more.
  File in(nullptr, &std::fclose);
  const auto openIn = [&] {
    if (in) std::rewind(in.get());
    else in.reset(std::fopen(s.path.c_str(), "rb"));
    return in != nullptr;
  };

  // The sizes written are those of the bytes read: a file that grew or
  // shrank since it was listed is packed as it was read, consistently.
  std::uint64_t read = 0;
  if (!options.store && s.size > 0) {
    if (ahead) {
      out.write(ahead->stream);
      read = ahead->read;
    } else if (!openIn() || !implodeFile(in.get(), imploder, [&](auto block) { out.write(block); }, read)) {
      return "cannot read " + s.path + ": " + reason();
    }
    if (out.error()) return cannotWrite(out);
  }
  // Equal sizes mean "stored" to every reader, so a stream that is not
  // smaller than the file gives way to the file itself.
  if (options.store || read == 0 || out.size() - offset >= read) {
    if (!openIn()) return "cannot read " + s.path + ": " + reason();
    if (!out.truncate(offset)) return cannotWrite(out);
    if (!copyFile(in.get(), out, read)) return out.error() ? cannotWrite(out) : "cannot read " + s.path + ": " + reason();
  }
  if (read > archive::kPakFormatLimit || out.size() > archive::kPakFormatLimit) return s.path + " grew past what an archive can hold (2 GiB) while it was read";
  s.size = read;
  s.packedSize = static_cast<std::uint32_t>(out.size() - offset);
  return {};
}

}  // namespace

std::string packFiles(const std::string& archivePath, const std::vector<std::string>& files, const PackOptions& options) {
  std::vector<Source> sources;
  if (std::string problem = checkSources(files, sources); !problem.empty()) return problem;

  // The archive is written beside its place and takes the name only when
  // complete, synced to the disk first: the old archive stays until then.
  core::OutputFile out(archivePath);
  if (!out.isOpen()) return "cannot create " + archivePath + ": " + out.errorText();

  // The directory's size is known from the names: members follow it, and it
  // is written again with their places once they are in.
  auto directory = [&] {
    std::vector<std::uint8_t> bytes;
    archive::appendPakHeader(bytes, static_cast<std::uint32_t>(sources.size()));
    for (const Source& s : sources)
      archive::appendPakEntry(bytes, s.name, s.offset, s.packedSize, static_cast<std::uint32_t>(s.size));
    return bytes;
  };
  if (!out.write(directory())) return "cannot write " + archivePath + ": " + out.errorText();

  // With workers, files up to kAhead bytes are imploded into memory by the
  // next free worker while earlier members are written; larger ones are
  // imploded in their turn straight into the archive. Members go in in order,
  // so the archive is the same for any number of workers.
  const unsigned workers = options.store ? 1 : std::max(1u, options.workers);
  std::optional<ImplodedAhead> ahead;
  if (workers > 1) ahead.emplace(sources, options, workers);
  archive::Imploder imploder = newImploder(options);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    std::optional<Imploded> imploded = ahead ? ahead->take(i) : std::nullopt;
    if (std::string problem = addMember(out, sources[i], options, imploded ? &*imploded : nullptr, imploder); !problem.empty())
      return problem;
  }

  if (!out.writeAt(0, directory()) || !out.commit(core::OutputFile::Sync::Yes))
    return "cannot write " + archivePath + ": " + out.errorText();
  return {};
}

}  // namespace zen::arcpack
