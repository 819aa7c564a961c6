#include "tools/arcpack/pack_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "archive/implode.h"
#include "archive/pak_directory.h"
#include "archive/pak_writer.h"
#include "archive/path_helpers.h"

namespace zen::arcpack {

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

constexpr std::uint64_t kFormatLimit = 0x7FFFFFFF;  // offsets and sizes are 31-bit
constexpr std::size_t kMaxNameLength = 127;         // what every reader of the format holds
constexpr std::size_t kBlock = 256 * 1024;

struct Source {
  std::string path;
  std::string name;
  std::uint64_t size = 0;
  std::uint32_t offset = 0;
  std::uint32_t packedSize = 0;
};

std::string reason() { return std::strerror(errno); }

// The temporary file beside the archive; removed unless released.
class TempFile {
 public:
  explicit TempFile(const std::string& finalPath) : m_path(finalPath + ".XXXXXX") {
    const int fd = mkstemp(m_path.data());
    if (fd >= 0) m_file.reset(fdopen(fd, "w+b"));
  }
  ~TempFile() {
    if (!m_path.empty()) std::remove(m_path.c_str());
  }
  std::FILE* get() const { return m_file.get(); }
  const std::string& path() const { return m_path; }
  // Closes the file and renames it to `finalPath`; empty on success.
  std::string commit(const std::string& finalPath) {
    if (std::fflush(m_file.get()) != 0 || fsync(fileno(m_file.get())) != 0) return "cannot write " + finalPath + ": " + reason();
    // mkstemp makes the file private; an archive gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fileno(m_file.get()), 0666 & ~mask);
    if (std::fclose(m_file.release()) != 0) return "cannot write " + finalPath + ": " + reason();
    if (std::rename(m_path.c_str(), finalPath.c_str()) != 0) return "cannot write " + finalPath + ": " + reason();
    m_path.clear();
    return {};
  }

 private:
  std::string m_path;
  File m_file{nullptr, &std::fclose};
};

std::string checkSources(const std::vector<std::string>& files, std::vector<Source>& sources) {
  std::set<std::string> names;
  for (const std::string& path : files) {
    Source s{path, archive::GetFileName(path)};
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return "cannot read " + path + ": " + reason();
    if (!S_ISREG(info.st_mode)) return path + " is not a file";
    if (!archive::isPlainFileName(s.name)) return path + " has no usable file name";
    if (s.name.size() > kMaxNameLength) return s.name + ": member names are at most 127 bytes long";
    if (!names.insert(s.name).second) return "two files would both be named " + s.name + " in the archive";
    s.size = static_cast<std::uint64_t>(info.st_size);
    if (s.size > kFormatLimit) return path + " is larger than an archive member can be (2 GiB)";
    sources.push_back(std::move(s));
  }
  return {};
}

bool copyFile(std::FILE* from, std::FILE* to) {
  std::vector<std::uint8_t> block(kBlock);
  for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), from)) > 0;)
    if (std::fwrite(block.data(), 1, n, to) != n) return false;
  return !std::ferror(from);
}

// Appends one member at the archive's current end; fills in its offset and packed size.
std::string addMember(std::FILE* out, Source& s, const PackOptions& options) {
  const long offset = std::ftell(out);
  if (offset < 0 || static_cast<std::uint64_t>(offset) + s.size > kFormatLimit) return "the archive would exceed 2 GiB";
  s.offset = static_cast<std::uint32_t>(offset);

  File in(std::fopen(s.path.c_str(), "rb"), &std::fclose);
  if (!in) return "cannot read " + s.path + ": " + reason();

  std::uint64_t packed = 0;
  bool writeFailed = false;
  if (!options.store && s.size > 0) {
    archive::Imploder imploder(options.dictionarySize, [&](auto block) {
      writeFailed = writeFailed || std::fwrite(block.data(), 1, block.size(), out) != block.size();
      packed += block.size();
    });
    std::vector<std::uint8_t> block(kBlock);
    for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), in.get())) > 0;) imploder.write({block.data(), n});
    if (std::ferror(in.get())) return "cannot read " + s.path + ": " + reason();
    imploder.finish();
    if (writeFailed) return "cannot write the archive: " + reason();
  }
  // Equal sizes mean "stored" to every reader, so a stream that is not
  // smaller than the file gives way to the file itself.
  if (options.store || s.size == 0 || packed >= s.size) {
    std::rewind(in.get());
    if (std::fseek(out, offset, SEEK_SET) != 0 || !copyFile(in.get(), out)) return "cannot copy " + s.path + ": " + reason();
    packed = s.size;
  }
  s.packedSize = static_cast<std::uint32_t>(packed);
  return std::fseek(out, static_cast<long>(s.offset + packed), SEEK_SET) == 0 ? "" : "cannot write the archive: " + reason();
}

}  // namespace

std::string packFiles(const std::string& archivePath, const std::vector<std::string>& files, const PackOptions& options) {
  std::vector<Source> sources;
  if (std::string problem = checkSources(files, sources); !problem.empty()) return problem;

  TempFile temp(archivePath);
  if (!temp.get()) return "cannot create " + archivePath + ": " + reason();
  std::FILE* out = temp.get();

  // The directory's size is known from the names: members follow it, and it
  // is written again with their places once they are in.
  std::vector<std::uint8_t> directory;
  auto writeDirectory = [&] {
    directory.clear();
    archive::appendPakHeader(directory, static_cast<std::uint32_t>(sources.size()));
    for (const Source& s : sources)
      archive::appendPakEntry(directory, s.name, s.offset, s.packedSize, static_cast<std::uint32_t>(s.size));
    return std::fseek(out, 0, SEEK_SET) == 0 && std::fwrite(directory.data(), 1, directory.size(), out) == directory.size();
  };
  if (!writeDirectory()) return "cannot write " + archivePath + ": " + reason();

  for (Source& s : sources)
    if (std::string problem = addMember(out, s, options); !problem.empty()) return problem;

  // A member that fell back to stored may leave stream bytes past the end.
  const long end = std::ftell(out);
  if (end < 0 || !writeDirectory() || std::fflush(out) != 0 || ftruncate(fileno(out), end) != 0)
    return "cannot write " + archivePath + ": " + reason();
  return temp.commit(archivePath);
}

}  // namespace zen::arcpack
