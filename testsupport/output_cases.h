#pragma once
// One table of output cases, run against every program that writes files:
// what may already have the output's name (a symbolic link to a file, a
// dangling one, one to a folder, a hard link, a FIFO, a folder) and folders
// that cannot take the file (read-only, full).
//
// A name in the way is replaced as a name: the program succeeds, the output
// is a plain file equal to the one a clean run writes, and what the old name
// pointed at is untouched. A folder that cannot take the file makes the
// program fail with a failure status and a message carrying the system's
// reason, and the old file stays as it was. In every case the program ends
// within its time and leaves no temporary file.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zen::testsupport {

struct OutputProgram {
  std::string program;  // its name in the programs' folder
  std::vector<std::string> args;
  // The output the cases put things in the way of, relative to the folder
  // the program runs in; its parent folder is the one made read-only or full.
  std::string output;
  // Writes the inputs into the folder the program runs in. The output must
  // be larger than 16 KiB, the file size limit that stands in for a full disk
  // where no small tmpfs can be mounted.
  std::function<void(const std::filesystem::path& work)> prepare;
  int successStatus = 0;
  // Statuses that report the failure; arcex, for one, refuses a run that
  // does not fit the free space before writing anything.
  std::vector<int> failureStatuses;
};

// Runs every case against `target`, with GoogleTest expectations.
void runOutputCases(const OutputProgram& target);

}  // namespace zen::testsupport
