#include "tools/arcex/process_archive.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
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

// Writes the member into the current folder under its own name, through a
// temporary file that takes the name only when complete. A decode error
// leaves the output as created: what was decoded (nothing, as the stream's
// header is checked first) takes the name all the same.
Outcome extract(std::FILE* archive, const std::string& archivePath, const PakDirectoryReader& directory,
                const PakEntry& entry) {
  Outcome o;
  o.what = refusal(entry, archivePath, directory);
  if (o.what != Extracted::Done) return o;
  core::OutputFile out(entry.name);
  if (!out.isOpen()) return {Extracted::CannotCreate, 0, out.errorText()};
  if (std::fseek(archive, entry.offset, SEEK_SET) != 0) return {Extracted::CannotRead, 0, core::systemErrorText(errno)};

  const auto originalSize = static_cast<std::uint64_t>(entry.originalSize);
  if (entry.isStored()) {
    if (!copyStored(archive, out, originalSize, o)) {
      if (o.what == Extracted::Done) o = {Extracted::CannotWrite, 0, out.errorText()};
      return o;
    }
    o.produced = originalSize;
  } else {
    // The stream is read as far as it goes (not only its packed size), and
    // decoded in blocks straight into the file.
    archive::FileStream source(archive);
    const archive::ExplodeResult result =
        archive::explodeStream(source, originalSize, [&](auto block) { return out.write(block); });
    if (result.error != archive::ExplodeError::None) {
      out.commit();
      return {Extracted::DecodeError, result.produced, {}, result.error};
    }
    if (result.sinkStopped) return {Extracted::CannotWrite, 0, out.errorText()};
    o.produced = result.produced;
  }
  if (!out.commit()) return {Extracted::CannotWrite, 0, out.errorText()};
  if (o.produced < originalSize) o.what = Extracted::Short;
  return o;
}

// Before anything is written: the original sizes of every member the run
// will write must fit the free space of the current folder. Entries may
// share data, so a small archive can ask for far more than its own size.
bool fitsFreeSpace(std::FILE* archive, const std::string& archivePath, const MemberFilter& selected) {
  PakDirectoryReader directory(archive);
  std::uint64_t needed = 0;
  for (PakEntry entry; directory.next(entry);)
    if (selected.selects(entry.name) && refusal(entry, archivePath, directory) == Extracted::Done)
      needed += static_cast<std::uint64_t>(entry.originalSize);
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

int ProcessArchive(const std::string& archivePath, const std::string& command, const std::string& filter) {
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
  if (extracting && !fitsFreeSpace(archive.get(), archivePath, selected)) return kExitFailed;

  bool incomplete = false;
  for (PakEntry entry; directory.next(entry);) {
    if (!selected.selects(entry.name)) continue;
    printName(entry.name);
    if (extracting) {
      const Outcome o = extract(archive.get(), archivePath, directory, entry);
      if (o.what == Extracted::DecodeError) {
        std::printf("%s\n", std::string(archive::explodeErrorMessage(o.error)).c_str());
        return kExitDecodeError;
      }
      incomplete = incomplete || o.what != Extracted::Done;
      if (o.what == Extracted::Done)
        std::printf("%8ld bytes extracted", static_cast<long>(entry.originalSize));
      else if (o.what == Extracted::Short)
        std::printf("%8llu of %ld bytes extracted", static_cast<unsigned long long>(o.produced),
                    static_cast<long>(entry.originalSize));
      else
        printNotExtracted(o);
    }
    std::printf("\n");
  }
  if (directory.truncated()) {
    std::printf("Directory ends early : %s\n", archivePath.c_str());
    return kExitFailed;
  }
  return incomplete ? kExitIncomplete : kExitDone;
}

}  // namespace zen::arcex
