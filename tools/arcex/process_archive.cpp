#include "tools/arcex/process_archive.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "archive/explode.h"
#include "archive/pak_directory.h"
#include "archive/path_helpers.h"
#include "core/output_file.h"
#include "core/printable_text.h"
#include "core/resource_header.h"
#include "tools/arcex/member_filter.h"
#include "tools/arcex/member_writers.h"

namespace zen::arcex {

using archive::PakDirectoryReader;
using archive::PakEntry;

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Names come from the file: control characters are printed escaped.
void printName(const std::string& name) { std::printf("%-24s", core::printableText(name).c_str()); }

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
    MemberWriters writers(archive.get(), plan.anyHandedOver ? workers : 1);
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
      writers.add(entry, refusal(entry, archivePath, directory));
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
