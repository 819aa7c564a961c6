#pragma once
// Runs a built program, as a user would from a shell, without a shell.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zen::testsupport {

struct ProgramResult {
  int exitCode = -1;   // -1 when the program did not end normally
  std::string out;     // standard output
  std::string err;     // standard error
  bool timedOut = false;  // ended by RunOptions::timeout
};

struct RunOptions {
  std::filesystem::path cwd;  // the current folder when empty
  // How long the program may take before it is killed; zero waits for ever.
  std::chrono::milliseconds timeout{0};
  // Run as this user and group (a test running as root shows what a plain
  // user meets, such as a read-only folder). The user runs a copy of the
  // program, so the clone may lie in a folder only its owner can enter.
  std::optional<uid_t> user;
  // The largest file the program may write (RLIMIT_FSIZE). SIGXFSZ comes at
  // its default action, as from a user's shell: writes beyond the limit fail
  // with "File too large" only if the program ignores it.
  std::optional<std::uint64_t> fileSizeLimit;
};

// Runs `program` with `args` in the folder `cwd` (the current one when empty).
ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& cwd = {});
ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const RunOptions& options);

}  // namespace zen::testsupport
