// Times selecting a member of a 100,000-member archive in the explorer (its
// decoding into memory off the window's thread, its class from the
// registry, its first dump page) against arcex -e extracting that member
// alone, in one run, for imploded members of 1 KiB, 1 MiB and 20 MiB, and
// prints the ratios (target: at most 1.5). The best of several runs counts.
//
//   member_select_timing ARCEX [MEMBERS]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/implode.h"
#include "archive/pak_writer.h"
#include "bench/best_time.h"
#include "bench/member_bytes.h"
#include "core/output_file.h"
#include "dump/binary_dump.h"
#include "explorer/member_preview.h"
#include "testsupport/port_fakes.h"

extern char** environ;

namespace {

using zen::bench::bestMilliseconds;
using zen::bench::memberBytes;

constexpr int kRuns = 5;

// arcex -e ARCHIVE MEMBER in `folder`; arcex ends with 1 when all went well.
bool arcexExtract(const std::string& arcex, const std::string& archive, const std::string& member,
                  const std::string& folder) {
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  char* argv[] = {const_cast<char*>(arcex.c_str()), const_cast<char*>("-e"), const_cast<char*>(archive.c_str()),
                  const_cast<char*>(member.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, arcex.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  std::filesystem::current_path(here);
  int status = 0;
  const bool done = error == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 1;
  if (!done) std::fprintf(stderr, "arcex -e %s ended with %d\n", member.c_str(), WEXITSTATUS(status));
  return done;
}

// What selecting the member does: decode it off this thread, classify it,
// dump its first page.
bool selectMember(zen::explorer::MemberPreview& preview, zen::dump::CBINFile& dump, const std::string& archive,
                  const zen::archive::PakEntry& entry) {
  QEventLoop loop;
  const auto connection = QObject::connect(&preview, &zen::explorer::MemberPreview::decoded, &loop, &QEventLoop::quit);
  preview.select(archive, entry);
  loop.exec();
  QObject::disconnect(connection);
  preview.classify();
  if (!preview.current().problem.empty()) std::fprintf(stderr, "%s\n", preview.current().problem.c_str());
  return preview.current().problem.empty() && dump.Initialize(preview.current().file.procPath(), nullptr, nullptr) &&
         (dump.Show(nullptr), true);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: member_select_timing ARCEX [MEMBERS]\n");
    return 1;
  }
  const std::string arcex = std::filesystem::absolute(argv[1]).string();
  const int members = argc == 3 ? std::atoi(argv[2]) : 100000;
  char folder[] = "/tmp/zen-member-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string archive = std::string(folder) + "/bench.pak";

  const std::pair<const char*, std::size_t> sizes[] = {{"small.dat", 1u << 10}, {"medium.dat", 1u << 20}, {"large.dat", 20u << 20}};
  std::vector<zen::archive::PakMember> list;
  for (const auto& [name, size] : sizes) {
    const auto bytes = memberBytes(size);
    list.push_back({name, zen::archive::implode(bytes, 4096), static_cast<std::uint32_t>(size)});
  }
  for (int i = 3; i < members; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "member%06d.txt", i);
    list.push_back(zen::archive::storedMember(name, std::vector<std::uint8_t>(1 + i % 7, 'x')));
  }
  int result = 1;
  if (zen::core::writeWholeFile(archive, zen::archive::buildPak(list))) {
    const auto directory = zen::archive::readPakDirectory(archive);
    zen::testsupport::MemoryReportPane report;
    zen::testsupport::MemoryScrollBar bar;
    zen::dump::CBINFile dump(report, bar);
    zen::explorer::MemberPreview preview({});
    std::printf("archive of %d members; best of %d runs\n", members, kRuns);
    result = 0;
    for (int i = 0; i < 3; ++i) {
      const zen::archive::PakEntry& entry = directory->entries[static_cast<std::size_t>(i)];
      selectMember(preview, dump, archive, entry);  // warms the cache
      const double selectMs = bestMilliseconds(kRuns, [&] { return selectMember(preview, dump, archive, entry); });
      const double arcexMs = bestMilliseconds(kRuns, [&] { return arcexExtract(arcex, archive, entry.name, folder); });
      if (selectMs < 0 || arcexMs < 0) {
        std::fprintf(stderr, "%s: a run failed\n", entry.name.c_str());
        result = 1;
        continue;
      }
      std::printf("%-10s %9d bytes: arcex -e %8.1f ms, member selected %8.1f ms, ratio %.2f (target: at most 1.50)\n",
                  entry.name.c_str(), entry.originalSize, arcexMs, selectMs, selectMs / arcexMs);
    }
  }
  std::filesystem::remove_all(folder);
  return result;
}
