#pragma once
// The export direction: game files, PAK archives and whole folders to
// standard files, on a pool of worker threads.
//
// Every PATH keeps its place in the output: a folder gives a folder of its
// name, walked recursively; an archive gives a folder named after it
// (its name without ".pak"), holding one output per member. A resource's
// outputs are named after it with the new extension added ("valley.btm"
// gives "valley.btm.png"), so that names never clash and import can find the
// original name again. Members are decoded in memory, never written to disk
// on the way; a member too large for that is copied as a stream, or fails
// when it is a resource that would need converting.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "archive/pak_directory.h"

namespace zen::convert {

// The largest resource converted in memory.
inline constexpr std::uint64_t kMaxResourceInMemory = std::uint64_t{64} << 20;

// The workers of a run: `requested` (0: one per processor), lowered to the
// number of processors unless `forced`; at least one.
unsigned workerCount(unsigned requested, bool forced, unsigned processors);

struct ExportOptions {
  std::filesystem::path outputDir = ".";
  // Each worker holds one resource at a time, so memory grows with their
  // number: more workers than processors are taken only when forced
  // (--force-jobs), since they would add memory and no speed.
  unsigned workers = 0;   // 0: one per processor
  bool forceWorkers = false;
  bool progress = false;  // draw the progress bar on `progressOut`
  // Export archive members whose data are (or overlap) an earlier member's
  // too (--shared); by default an alias is noted and a partial overlap is a
  // failure, neither written, so that an archive of many entries sharing one
  // large member writes it only once.
  bool sharedData = false;
  // For a program that runs the export as a library: once `stop` is set no
  // further file is started (the run ends early, RunSummary::stopped), and
  // `filesDone` counts the files finished. Both may be null.
  const std::atomic<bool>* stop = nullptr;
  std::atomic<std::uint64_t>* filesDone = nullptr;
  // For a program that exports chosen members: an archive's members that
  // this refuses are passed over without a word (when empty, all are taken).
  std::function<bool(const archive::PakEntry&)> chosenMembers;
  // Export an archive member that is itself an archive (a PAK, or a ZIP
  // file) as a folder of its own members (--recursive), decoded in memory:
  // no deeper than kMaxNesting archives inside the loose one, and those on
  // the way down holding no more than kNestedArchiveBudget bytes together.
  // One refused (too deep, too large, or holding the same bytes as an
  // archive it is inside) is a failure, and is copied as it is.
  bool recursive = false;
  // For a program that exports a file it holds by another path (an archive
  // inside an archive, in memory): the name a single file given is written
  // and reported under, in place of its path's.
  std::string shownAs;
};

inline constexpr int kMaxNesting = 8;
inline constexpr std::uint64_t kNestedArchiveBudget = std::uint64_t{512} << 20;

struct Failure {
  std::string item;  // "zn/world.pak: valley.btm", or the path given
  std::string reason;
};

struct RunSummary {
  std::uint64_t converted = 0;
  std::uint64_t copied = 0;
  std::vector<Failure> failures;
  std::vector<Failure> notes;  // conversions that worked, with something to know
  bool stopped = false;        // ExportOptions::stop ended the run early
};

RunSummary runExport(const std::vector<std::string>& paths, const ExportOptions& options, std::ostream& progressOut);

// "12 converted, 3 copied, 1 failed" and a line per failure and note.
std::string summaryText(const RunSummary& summary);

}  // namespace zen::convert
