#include "testsupport/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <thread>

#include "testsupport/temp_dir.h"

namespace zen::testsupport {
namespace {

std::string drain(int fd) {
  std::string text;
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return text;
}

// In the child, before exec: the limits and the user the options ask for.
bool applyOptions(const RunOptions& options) {
  if (options.fileSizeLimit) {
    const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  }
  std::signal(SIGXFSZ, SIG_DFL);  // as a user's shell leaves it: the program itself must ignore it
  if (options.user) {
    if (setgroups(0, nullptr) != 0 || setgid(*options.user) != 0 || setuid(*options.user) != 0) return false;
  }
  return options.cwd.empty() || chdir(options.cwd.c_str()) == 0;
}

// Waits for the child, killing it once `timeout` (when not zero) has passed.
int waitFor(pid_t pid, std::chrono::milliseconds timeout, bool& timedOut) {
  int status = 0;
  if (timeout.count() == 0) {
    waitpid(pid, &status, 0);
    return status;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      timedOut = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

// Runs `program` itself, wherever it lies.
ProgramResult runDirectly(const std::filesystem::path& program, const std::vector<std::string>& args,
                          const RunOptions& options) {
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");

  std::vector<std::string> argv0{program.string()};
  argv0.insert(argv0.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv0) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]); close(outPipe[1]); close(errPipe[0]); close(errPipe[1]);
    if (!applyOptions(options)) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);

  ProgramResult result;
  std::thread outReader([&] { result.out = drain(outPipe[0]); });
  std::thread errReader([&] { result.err = drain(errPipe[0]); });
  const int status = waitFor(pid, options.timeout, result.timedOut);
  outReader.join();
  errReader.join();
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace

ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& cwd) {
  RunOptions options;
  options.cwd = cwd;
  return runProgram(program, args, options);
}

ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const RunOptions& options) {
  namespace fs = std::filesystem;
  if (!options.user) return runDirectly(program, args, options);
  // Another user may not reach the programs' folder (a clone in a private
  // home): that user runs a copy from a folder everyone may enter.
  TempDir reachable;
  const fs::path copy = reachable / program.filename().string();
  fs::copy_file(program, copy);
  const auto readAndRun = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(copy, readAndRun);
  fs::permissions(reachable.path(), readAndRun);
  return runDirectly(copy, args, options);
}

}  // namespace zen::testsupport
