// Times the explorer's archive handler listing a 100,000-member archive
// (Initialize, then Show into a member list kept in memory) against arcex
// listing the same archive, in one run, and prints the ratio (target: the
// handler takes at most 1.5 times as long). The best of several runs counts.
// The handler is timed twice: with a list that takes the rows over as a list
// model would, and with the tests' list, which copies them into its own.
//
//   pak_list_timing ARCEX [MEMBERS]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/best_time.h"
#include "archive/pak_file.h"
#include "archive/pak_writer.h"
#include "core/output_file.h"
#include "testsupport/port_fakes.h"

extern char** environ;

namespace {

using zen::bench::bestMilliseconds;

constexpr int kRuns = 7;

// Stored members of a few bytes with names like the game's.
std::vector<std::uint8_t> benchArchive(int members) {
  std::vector<zen::archive::PakMember> list;
  list.reserve(static_cast<std::size_t>(members));
  const char* extensions[] = {"btm", "msh", "plt", "sfx", "txt"};
  for (int i = 0; i < members; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "member%06d.%s", i, extensions[i % 5]);
    list.push_back(zen::archive::storedMember(name, std::vector<std::uint8_t>(1 + i % 7, static_cast<std::uint8_t>(i))));
  }
  return zen::archive::buildPak(list);
}

// A member list that keeps its rows in memory, as a list model would: rows
// added in one step to an empty list are taken over as they are.
class RowList final : public zen::core::MemberList {
 public:
  void clear() override { m_rows.clear(); }
  void addRows(std::vector<zen::core::MemberRow> rows) override {
    if (m_rows.empty()) m_rows = std::move(rows);
    else m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  }
  int count() const override { return static_cast<int>(m_rows.size()); }
  const zen::core::MemberRow& row(int index) const override { return m_rows.at(static_cast<std::size_t>(index)); }
  std::vector<int> selectedRows() const override { return {}; }
  zen::core::SortState sortState() const override { return m_sort; }
  void setSortState(zen::core::SortState state) override { m_sort = state; }

 private:
  std::vector<zen::core::MemberRow> m_rows;
  zen::core::SortState m_sort;
};

template <class List>
bool handlerListing(const std::string& archive, int members) {
  List list;
  zen::archive::CPAKFile pak{zen::core::HandlerServices{}};
  return pak.Initialize(archive, nullptr, &list) && pak.Show(nullptr) && list.count() == members;
}

// arcex ARCHIVE, its output to /dev/null; arcex ends with 1 when it listed to the end.
bool arcexListing(const std::string& arcex, const std::string& archive) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(arcex.c_str()), const_cast<char*>(archive.c_str()), nullptr};
  pid_t pid = 0;
  const int error = posix_spawn(&pid, arcex.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return error == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: pak_list_timing ARCEX [MEMBERS]\n");
    return 1;
  }
  const std::string arcex = argv[1];
  const int members = argc == 3 ? std::atoi(argv[2]) : 100000;
  char folder[] = "/tmp/zen-pak-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string archive = std::string(folder) + "/bench.pak";
  const std::vector<std::uint8_t> bytes = benchArchive(members);
  int result = 1;
  if (zen::core::writeWholeFile(archive, bytes)) {
    // One untimed run of each warms the cache.
    handlerListing<RowList>(archive, members);
    arcexListing(arcex, archive);
    const double handlerMs = bestMilliseconds(kRuns, [&] { return handlerListing<RowList>(archive, members); });
    const double arcexMs = bestMilliseconds(kRuns, [&] { return arcexListing(arcex, archive); });
    // The tests' list copies the rows into a vector of its own.
    const double copyingMs =
        bestMilliseconds(kRuns, [&] { return handlerListing<zen::testsupport::MemoryMemberList>(archive, members); });
    if (handlerMs < 0 || arcexMs < 0 || copyingMs < 0) {
      std::fprintf(stderr, "a listing failed\n");
    } else {
      std::printf("archive of %d members, %zu bytes; best of %d runs\n", members, bytes.size(), kRuns);
      std::printf("arcex listing:                                   %.1f ms\n", arcexMs);
      std::printf("CPAKFile Initialize + Show, rows taken over:     %.1f ms, ratio %.2f (target: at most 1.50)\n",
                  handlerMs, handlerMs / arcexMs);
      std::printf("CPAKFile Initialize + Show, rows copied by list: %.1f ms, ratio %.2f\n", copyingMs,
                  copyingMs / arcexMs);
      result = 0;
    }
  }
  std::filesystem::remove_all(folder);
  return result;
}
