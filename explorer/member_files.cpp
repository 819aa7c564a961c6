/*
 * Writes archive members, or their unsaved new content, out of the archive. The destination is a
 * given path, a byte buffer with a size limit, or a folder where same-named members never
 * overwrite each other. Each entry point opens the archive once through openRegularFile and
 * fdopen, closing the descriptor itself when fdopen fails. writeMember is the shared step: it
 * takes content from its file or makes it in memory, or streams the decoded member into an
 * OutputFile. The file is committed only after every byte has been written.
 */
#include "explorer/member_files.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "archive/member_decoding.h"
#include "archive/pak_file.h"
#include "core/output_file.h"
#include "core/regular_file.h"
#include "core/whole_file.h"

namespace zen::explorer {
namespace {

namespace fs = std::filesystem;

// The largest unsaved content written out (it is made in memory).
constexpr std::uint64_t kMaxContent = std::uint64_t{1} << 31;

// A free place for `file` in `folder`: the folder itself, or the first of
// its numbered subfolders that has no such file yet.
fs::path freePlace(const fs::path& folder, const std::string& file) {
  fs::path place = folder / file;
  std::error_code error;
  // With folder /out and file a.txt already present, it tries /out/2/a.txt (creating /out/2), then
  // /out/3/a.txt, and so on. An error from exists ends the loop and returns that place.
  for (int n = 2; fs::exists(place, error); ++n) {
    fs::create_directories(folder / std::to_string(n), error);
    place = folder / std::to_string(n) / file;
  }
  return place;
}

// Writes the member; "" or what went wrong.
std::string writeMember(std::FILE* archive, std::uint64_t archiveSize, const MemberSource& member,
                        const fs::path& to) {
  core::OutputFile out(to);
  if (!out.isOpen()) return out.errorText();
  if (member.content) {
    std::vector<std::uint8_t> bytes;
    std::string problem;
    // Content taken from a file is capped at kMaxContent (2 GiB); content made in memory is not
    // capped here.
    const bool made = member.content->isFile()
                          ? core::readFileLimited(member.content->path(), kMaxContent, bytes, problem)
                          : member.content->make(bytes, problem);
    if (!made) return problem;
    if (!out.write(bytes) || !out.commit()) return out.errorText();
    return {};
  }
  // A null archive means opening or fdopen failed earlier.
  if (!archive) return "the archive cannot be read";
  const archive::MemberDecodeResult result =
      archive::decodeMember(archive, archiveSize, member.entry, [&](auto block) { return out.write(block); });
  if (!result.ok()) return archive::memberDecodeMessage(result, member.entry, archiveSize);
  if (!out.commit()) return out.errorText();
  return {};
}

}  // namespace

std::string writeMemberFile(const std::string& archivePath, const MemberSource& member, const std::string& path) {
  std::uint64_t archiveSize = 0;
  // With unsaved content the archive is never opened, so writeMember takes the content branch.
  const int fd = member.content ? -1 : core::openRegularFile(archivePath, &archiveSize);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> archive(fd >= 0 ? ::fdopen(fd, "rb") : nullptr, &std::fclose);
  if (fd >= 0 && !archive) ::close(fd);
  return writeMember(archive.get(), archiveSize, member, path);
}

bool readMemberBytes(const std::string& archivePath, const MemberSource& member, std::uint64_t limit,
                     std::vector<std::uint8_t>& bytes, std::string& problem) {
  bytes.clear();
  if (member.content)
    return member.content->isFile() ? core::readFileLimited(member.content->path(), limit, bytes, problem)
                                    : member.content->make(bytes, problem);
  // A negative original size counts as unknown and is refused, like one over the limit, before the
  // archive is opened.
  if (member.entry.originalSize < 0 || static_cast<std::uint64_t>(member.entry.originalSize) > limit) {
    problem = member.name + " is too large to read whole";
    return false;
  }
  std::uint64_t archiveSize = 0;
  const int fd = core::openRegularFile(archivePath, &archiveSize);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> archive(fd >= 0 ? ::fdopen(fd, "rb") : nullptr, &std::fclose);
  if (!archive) {
    if (fd >= 0) ::close(fd);
    // errno comes from whichever of openRegularFile or fdopen failed.
    problem = archivePath + " cannot be read: " + core::systemErrorText(errno);
    return false;
  }
  const archive::MemberDecodeResult result =
      archive::decodeMember(archive.get(), archiveSize, member.entry, [&](auto block) {
        // The size recorded in the entry is checked above, but the decoded output is also capped
        // block by block, so bytes never grows past limit.
        if (bytes.size() + block.size() > limit) return false;
        bytes.insert(bytes.end(), block.begin(), block.end());
        return true;
      });
  if (!result.ok()) {
    problem = archive::memberDecodeMessage(result, member.entry, archiveSize);
    return false;
  }
  return true;
}

WrittenMembers writeMemberFiles(const std::string& archivePath, const std::vector<MemberSource>& members,
                                const std::string& folder) {
  WrittenMembers written;
  std::uint64_t archiveSize = 0;
  const int fd = core::openRegularFile(archivePath, &archiveSize);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> archive(fd >= 0 ? ::fdopen(fd, "rb") : nullptr, &std::fclose);
  if (fd >= 0 && !archive) ::close(fd);
  for (const MemberSource& member : members) {
    const std::string file = archive::proposedFileName(member.name);
    // A member whose name yields no file name is reported and skipped, and the loop goes on with
    // the rest.
    if (file.empty()) {
      written.problems += member.name + ": the name gives no file name\n";
      continue;
    }
    // Two members that both give x.txt land in folder/x.txt and folder/2/x.txt.
    const fs::path to = freePlace(folder, file);
    if (std::string problem = writeMember(archive.get(), archiveSize, member, to); !problem.empty()) {
      // problems gathers one "name: reason" line per failed member, while paths holds only the
      // members written, in their order.
      written.problems += member.name + ": " + problem + "\n";
      continue;
    }
    written.paths.push_back(to.string());
  }
  return written;
}

}  // namespace zen::explorer
