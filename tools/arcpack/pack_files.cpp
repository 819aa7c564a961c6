#include "tools/arcpack/pack_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "archive/implode.h"
#include "archive/pak_directory.h"
#include "archive/pak_writer.h"
#include "archive/path_helpers.h"
#include "core/output_file.h"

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

bool copyFile(std::FILE* from, core::OutputFile& to) {
  std::vector<std::uint8_t> block(kBlock);
  for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), from)) > 0;)
    if (!to.write(std::span(block).first(n))) return false;
  return !std::ferror(from);
}

std::string cannotWrite(const core::OutputFile& out) { return "cannot write the archive: " + out.errorText(); }

// Appends one member at the archive's current end; fills in its offset and packed size.
std::string addMember(core::OutputFile& out, Source& s, const PackOptions& options) {
  const std::uint64_t offset = out.size();
  if (offset + s.size > kFormatLimit) return "the archive would exceed 2 GiB";
  s.offset = static_cast<std::uint32_t>(offset);

  File in(std::fopen(s.path.c_str(), "rb"), &std::fclose);
  if (!in) return "cannot read " + s.path + ": " + reason();

  if (!options.store && s.size > 0) {
    archive::Imploder imploder(options.dictionarySize, [&](auto block) { out.write(block); },
                               options.smallest ? archive::ImplodeLevel::Smallest : archive::ImplodeLevel::Default);
    std::vector<std::uint8_t> block(kBlock);
    for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), in.get())) > 0;) imploder.write({block.data(), n});
    if (std::ferror(in.get())) return "cannot read " + s.path + ": " + reason();
    imploder.finish();
    if (out.error()) return cannotWrite(out);
  }
  // Equal sizes mean "stored" to every reader, so a stream that is not
  // smaller than the file gives way to the file itself.
  if (options.store || s.size == 0 || out.size() - offset >= s.size) {
    std::rewind(in.get());
    if (!out.truncate(offset)) return cannotWrite(out);
    if (!copyFile(in.get(), out)) return out.error() ? cannotWrite(out) : "cannot read " + s.path + ": " + reason();
  }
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

  for (Source& s : sources)
    if (std::string problem = addMember(out, s, options); !problem.empty()) return problem;

  if (!out.writeAt(0, directory()) || !out.commit(core::OutputFile::Sync::Yes))
    return "cannot write " + archivePath + ": " + out.errorText();
  return {};
}

}  // namespace zen::arcpack
