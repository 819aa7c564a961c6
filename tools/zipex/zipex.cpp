/*
 * Lists or extracts the members of one ZIP archive. runZipex checks the command, opens the archive
 * and has ZipDirectory read its central directory, then walks the entries with next(). Listing
 * prints one line per entry. Extraction passes each entry to extractMember, which checks the name,
 * makes the parent folders and refuses a path naming the archive itself. It then finds the
 * member's data, claims that byte range against earlier members, and decodes into an OutputFile
 * that is committed only when decoding succeeds. One OverlappedSink and one DataClaims serve every
 * member of a run.
 */
#include "tools/zipex/zipex.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "archive/data_claims.h"
#include "archive/path_helpers.h"
#include "archive/zip_directory.h"
#include "archive/zip_member_decoder.h"
#include "core/output_file.h"
#include "core/printable_text.h"

namespace zen::zipex {

using archive::decodeMember;
using archive::DecodeResult;
using archive::DecodeStatus;
using archive::decodeStatusText;
using archive::DirectoryError;
using archive::directoryErrorText;
using archive::OverlappedSink;
using archive::ZipDirectory;
using archive::ZipEntry;

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Members of this size or more are checked and written on a second thread
// while they decode; smaller ones gain nothing from the hand-over.
constexpr std::uint32_t kOverlapFrom = 512 * 1024;

// Compares byte by byte after tolower. The cast to unsigned char keeps tolower defined for bytes
// above 127. For example, "-extract" matches "-Extract", while strings of different lengths are
// unequal at once.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Names the ZIP compression method numbers for the listing. Any method without a name here is
// listed as "other".
const char* methodName(std::uint16_t method) {
  switch (method) {
    case 0: return "stored";
    case 8: return "deflated";
    case 10: return "imploded";
    default: return "other";
  }
}

// Creates the folders on the way to `relative` (all but its last part).
// False when one of them exists as something other than a plain folder: a
// symbolic link there could lead out of the current folder.
bool makeParents(const std::string& relative, std::string& why) {
  // Each slash ends one folder to check, so "a/b/c.txt" checks "a" and then "a/b". A name without
  // a slash makes no folder. The last part is never made here, so a folder entry is passed with a
  // "/" added.
  for (std::size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
    const std::string folder = relative.substr(0, slash);
    struct stat info;
    // lstat does not follow a symbolic link, so a link to a folder is seen as a link and refused,
    // not as the folder it points to.
    if (lstat(folder.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) {
        why = "a part of its path is not a plain folder";
        return false;
      }
    } else if (mkdir(folder.c_str(), 0777) != 0) {
      why = "cannot create its folder: " + core::systemErrorText(errno);
      return false;
    }
  }
  return true;
}

// Extracts one member; on failure `why` says what went wrong.
bool extractMember(std::FILE* file, ZipDirectory& directory, const ZipEntry& entry, const std::string& archivePath,
                   OverlappedSink& overlapped, archive::DataClaims& claims, std::string& why) {
  // An empty result is the only sign from safeRelativePath that the name is unsafe.
  const std::string path = safeRelativePath(entry.name);
  if (path.empty()) {
    why = "unsafe name";
    return false;
  }
  // A folder entry "dir/" becomes "dir". Adding "/" makes makeParents create "dir" itself, and the
  // entry is then done.
  if (!makeParents(entry.isFolder() ? path + "/" : path, why)) return false;
  if (entry.isFolder()) return true;
  // Checked before any output is opened, so the archive being read is never truncated or replaced
  // by one of its own members.
  if (archive::isSameFile(path, archivePath)) {
    why = "it would replace the archive";
    return false;
  }
  std::uint64_t dataOffset = 0;
  // The data start depends on the member's local header, which is read here and can be damaged
  // even when the central directory is sound.
  if (!directory.dataOffset(entry, dataOffset)) {
    why = "damaged local header";
    return false;
  }
  // The claimed range runs from the local header to the end of the compressed data: a header at
  // 100 with data at 130 and 50 compressed bytes claims 100 to 180. A later member reaching into
  // that range is refused, and `other` names the member that holds it. The claim is made before
  // the file is opened, and nothing here gives it back when this member later fails.
  if (std::string other; claims.claim(entry.localHeaderOffset, dataOffset + entry.compressedSize, entry.name, other) !=
                         archive::DataClaims::Result::Claimed) {
    why = "its data overlaps that of " + core::printableText(other);
    return false;
  }
  core::OutputFile out;
  if (!out.open(path)) {
    why = "cannot create the file: " + out.errorText();
    return false;
  }
  // Each decoded block goes straight to out.write, whose result tells decodeMember whether to go
  // on. Members of 524288 bytes or more get the shared sink; smaller ones pass null and decode on
  // this thread.
  const DecodeResult result =
      decodeMember(file, dataOffset, entry, [&](std::span<const std::uint8_t> block) { return out.write(block); },
                   entry.uncompressedSize >= kOverlapFrom ? &overlapped : nullptr);
  // Any decode failure discards the output. Only a write failure adds the output file's own error
  // text.
  if (result.status != DecodeStatus::Ok) {
    why = decodeStatusText(result.status);
    if (result.status == DecodeStatus::WriteFailed) why += ": " + out.errorText();
    out.discard();
    return false;
  }
  // A fully decoded member can still fail when its file is committed.
  if (!out.commit()) {
    why = "cannot write the file: " + out.errorText();
    return false;
  }
  return true;
}

}  // namespace

// Strips one trailing slash, then checks every part between slashes. "a/b" checks "a" and "b". A
// leading or doubled slash leaves an empty part for isPlainFileName to judge, and "dir//" still
// ends in an empty part.
std::string safeRelativePath(const std::string& name) {
  std::string_view rest = name;
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);  // a folder entry
  // Both "" and "/" end here as unsafe.
  if (rest.empty()) return {};
  for (std::string_view part = rest;;) {
    const auto slash = part.find('/');
    if (!archive::isPlainFileName(part.substr(0, slash))) return {};
    if (slash == std::string_view::npos) break;
    part.remove_prefix(slash + 1);
  }
  return std::string(rest);
}

const char kUsage[] =
    "zipex: extracts ZIP archives (stored, deflated and DCL imploded members)\n"
    "usage: zipex -Extract ARCHIVE.zip   extract every member into the current folder\n"
    "       zipex -l ARCHIVE.zip         list the members\n";

void printUsage() { std::fputs(kUsage, stdout); }

int runZipex(const std::string& command, const std::string& archivePath) {
  const bool extracting = equalsIgnoringCase(command, "-Extract");
  if (!extracting && !equalsIgnoringCase(command, "-l")) {
    printUsage();
    return kExitFailed;
  }
  // The deleter closes the archive on every return below.
  File file(std::fopen(archivePath.c_str(), "rb"), &std::fclose);
  if (!file) {
    std::printf("zipex: cannot open %s: %s\n", core::printableText(archivePath).c_str(),
                core::systemErrorText(errno).c_str());
    return kExitFailed;
  }
  // The constructor reads the directory. Its error is checked before any entry is asked for.
  ZipDirectory directory(file.get());
  if (directory.error() != DirectoryError::None) {
    std::printf("zipex: %s: %s\n", core::printableText(archivePath).c_str(), directoryErrorText(directory.error()));
    return kExitFailed;
  }

  // Made only when extracting. The listing branch never dereferences it; the extraction branch
  // below is the only place that does.
  std::optional<OverlappedSink> overlapped;
  if (extracting) overlapped.emplace();
  // One set of claims for the whole run, so every member is checked against all members extracted
  // before it.
  archive::DataClaims claims;  // from local header to the end of the data
  int failed = 0;
  // next() returns false both at the end and on a damaged directory; the two are told apart by the
  // check after the loop.
  for (ZipEntry entry; directory.next(entry);) {
    const std::string shown = core::printableText(entry.name);
    if (!extracting) {
      // Sizes are cast to unsigned long to match %lu: the uncompressed size first, then the
      // compressed size.
      std::printf("%10lu %10lu  %-8s  %s\n", static_cast<unsigned long>(entry.uncompressedSize),
                  static_cast<unsigned long>(entry.compressedSize), methodName(entry.method), shown.c_str());
      continue;
    }
    std::string why;
    if (extractMember(file.get(), directory, entry, archivePath, *overlapped, claims, why)) {
      std::printf("extracted: %s (%lu bytes)\n", shown.c_str(), static_cast<unsigned long>(entry.uncompressedSize));
    } else {
      std::printf("not extracted: %s (%s)\n", shown.c_str(), why.c_str());
      ++failed;
    }
  }
  // A directory that breaks off midway fails the whole run, even after some members were listed or
  // extracted.
  if (directory.error() != DirectoryError::None) {
    std::printf("zipex: %s: %s\n", core::printableText(archivePath).c_str(), directoryErrorText(directory.error()));
    return kExitFailed;
  }
  // Member failures give their own exit code only when the directory was read to its end.
  if (failed) {
    std::printf("zipex: %d member(s) not extracted\n", failed);
    return kExitMemberFailed;
  }
  return kExitOk;
}

}  // namespace zen::zipex
