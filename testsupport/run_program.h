#pragma once
// Runs a built program, as a user would from a shell, without a shell.

#include <filesystem>
#include <string>
#include <vector>

namespace zen::testsupport {

struct ProgramResult {
  int exitCode = -1;   // -1 when the program did not end normally
  std::string out;     // standard output
  std::string err;     // standard error
};

// Runs `program` with `args` in the folder `cwd` (the current one when empty).
ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& cwd = {});

}  // namespace zen::testsupport
