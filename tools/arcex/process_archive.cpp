#include "tools/arcex/process_archive.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "archive/explode.h"
#include "archive/pak_directory.h"
#include "archive/path_helpers.h"
#include "core/resource_header.h"
#include "tools/arcex/member_filter.h"

namespace zen::arcex {

using archive::PakDirectoryReader;
using archive::PakEntry;

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The name as a C string would show it: up to its first NUL byte.
void printName(const std::string& name) { std::printf("%-24s", name.c_str()); }

// What became of one member when extracting it.
enum class Extracted { Done, UnsafeName, OutsideArchive, IsTheArchive, CannotCreate, CannotWrite, DecodeError };

const char* notExtractedText(Extracted what) {
  switch (what) {
    case Extracted::UnsafeName: return "not extracted: unsafe name";
    case Extracted::OutsideArchive: return "not extracted: data outside the archive";
    case Extracted::IsTheArchive: return "not extracted: it would replace the archive";
    case Extracted::CannotCreate: return "not extracted: cannot create the file";
    case Extracted::CannotWrite: return "not extracted: cannot write the file";
    default: return "";
  }
}

bool copyStored(std::FILE* archive, std::FILE* out, std::uint64_t size) {
  std::vector<std::uint8_t> block(256 * 1024);
  while (size) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, block.size()));
    if (std::fread(block.data(), 1, n, archive) != n || std::fwrite(block.data(), 1, n, out) != n) return false;
    size -= n;
  }
  return true;
}

// Writes the member into the current folder under its own name. A decode
// error leaves the output file as created and sets `error`.
Extracted extract(std::FILE* archive, const std::string& archivePath, const PakDirectoryReader& directory,
                  const PakEntry& entry, archive::ExplodeError& error) {
  if (!archive::isPlainFileName(entry.name)) return Extracted::UnsafeName;
  if (!directory.dataInFile(entry)) return Extracted::OutsideArchive;
  if (archive::isSameFile(entry.name, archivePath)) return Extracted::IsTheArchive;
  File out(std::fopen(entry.name.c_str(), "wb"), &std::fclose);
  if (!out) return Extracted::CannotCreate;
  if (std::fseek(archive, entry.offset, SEEK_SET) != 0) return Extracted::OutsideArchive;

  bool written = true;
  if (entry.isStored()) {
    written = copyStored(archive, out.get(), static_cast<std::uint64_t>(entry.packedSize));
  } else {
    // The stream is read as far as it goes (not only its packed size), and
    // decoded in blocks straight into the file.
    archive::FileStream source(archive);
    const archive::ExplodeResult result =
        archive::explodeStream(source, static_cast<std::uint64_t>(entry.originalSize), [&](auto block) {
          return std::fwrite(block.data(), 1, block.size(), out.get()) == block.size();
        });
    if (result.error != archive::ExplodeError::None) {
      error = result.error;
      return Extracted::DecodeError;
    }
    written = !result.sinkStopped;
  }
  written = std::fclose(out.release()) == 0 && written;
  return written ? Extracted::Done : Extracted::CannotWrite;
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
      "\n");
}

int ProcessArchive(const std::string& archivePath, const std::string& command, const std::string& filter) {
  const bool extracting = command == "-e";
  if (!extracting && command != "-l") {
    printUsage();
    return kExitFailed;
  }
  const MemberFilter selected(filter);

  File archive(std::fopen(archivePath.c_str(), "rb"), &std::fclose);
  if (!archive) {
    std::printf("File not found : %s\n", archivePath.c_str());
    return kExitFailed;
  }
  PakDirectoryReader directory(archive.get());
  if (!directory.headerComplete() || directory.header().magic != core::kResourceMagic) {
    std::printf("Bad file format : %s\n", archivePath.c_str());
    return kExitFailed;
  }

  for (PakEntry entry; directory.next(entry);) {
    if (!selected.selects(entry.name)) continue;
    printName(entry.name);
    if (extracting) {
      archive::ExplodeError error = archive::ExplodeError::None;
      const Extracted what = extract(archive.get(), archivePath, directory, entry, error);
      if (what == Extracted::DecodeError) {
        std::printf("%s\n", std::string(archive::explodeErrorMessage(error)).c_str());
        return kExitDecodeError;
      }
      if (what == Extracted::Done)
        std::printf("%8ld bytes extracted", static_cast<long>(entry.originalSize));
      else
        std::printf("%s", notExtractedText(what));
    }
    std::printf("\n");
  }
  if (directory.truncated()) {
    std::printf("Directory ends early : %s\n", archivePath.c_str());
    return kExitFailed;
  }
  return kExitDone;
}

}  // namespace zen::arcex
