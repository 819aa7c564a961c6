// Times the folder search (search/folder_search.h) against what it must at
// least do, in one run, and prints the ratios:
//  - names and classes over 200 archives of 500 members each (100,000 in
//    all): at most 1.5 times arcex -l of every archive, one after another;
//    the first result within 200 ms of the start;
//  - content over 1 GiB of decoded members (16 archives of 64 imploded
//    members of 1 MiB): at most 1.3 times decoding every member with the
//    archive library's decoder (the one arcex -e extracts with) into sinks
//    that keep nothing, the archives shared among as many threads as the
//    search has cores;
//  - the content search's peak memory (a child process of its own), which
//    stays a few MiB above a bare process whatever the tree holds.
// The best of several runs counts.
//
//   search_timing ARCEX [FOLDER]   (inputs are made in FOLDER, default /tmp)

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "archive/implode.h"
#include "archive/member_decoding.h"
#include "archive/pak_writer.h"
#include "bench/best_time.h"
#include "core/output_file.h"
#include "core/usable_cores.h"
#include "search/folder_search.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using zen::bench::bestMilliseconds;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
constexpr int kListArchives = 200, kListMembers = 500;
constexpr int kContentArchives = 16, kContentMembers = 64;
constexpr std::size_t kContentMemberSize = 1 << 20;

bool write(const fs::path& path, const std::vector<std::uint8_t>& bytes) { return zen::core::writeWholeFile(path, bytes); }

// Small members with the game's kinds of names: stored, a few bytes to a
// few hundred, every fifth imploded.
bool makeListTree(const fs::path& root) {
  const char* extensions[] = {"btm", "msh", "plt", "sfx", "txt"};
  const std::vector<std::uint8_t> text(300, 'a');
  const std::vector<std::uint8_t> packed = zen::archive::implode(text, 1024);
  for (int a = 0; a < kListArchives; ++a) {
    std::vector<zen::archive::PakMember> members;
    for (int m = 0; m < kListMembers; ++m) {
      char name[40];
      std::snprintf(name, sizeof name, "map%03d_member%04d.%s", a, m, extensions[m % 5]);
      if (m % 5 == 4) members.push_back({name, packed, static_cast<std::uint32_t>(text.size())});
      else members.push_back(zen::archive::storedMember(name, std::vector<std::uint8_t>(8 + m % 200, static_cast<std::uint8_t>(m))));
    }
    fs::create_directories(root / ("area" + std::to_string(a / 20)));
    if (!write(root / ("area" + std::to_string(a / 20)) / ("map" + std::to_string(a) + ".pak"), zen::archive::buildPak(members)))
      return false;
  }
  return true;
}

// 1 MiB members of mixed text, imploded once and stored as that stream in every member.
bool makeContentTree(const fs::path& root) {
  std::vector<std::uint8_t> data(kContentMemberSize);
  std::uint32_t state = 1;
  for (std::size_t i = 0; i < data.size(); ++i) {
    state = state * 1103515245 + 12345;
    data[i] = static_cast<std::uint8_t>((state >> 16) % 7 == 0 ? ' ' : 'a' + (state >> 20) % 20);
  }
  const std::vector<std::uint8_t> packed = zen::archive::implode(data, 4096);
  fs::create_directories(root);
  for (int a = 0; a < kContentArchives; ++a) {
    std::vector<zen::archive::PakMember> members;
    for (int m = 0; m < kContentMembers; ++m)
      members.push_back({"chunk" + std::to_string(m) + ".dat", packed, static_cast<std::uint32_t>(data.size())});
    if (!write(root / ("data" + std::to_string(a) + ".pak"), zen::archive::buildPak(members))) return false;
  }
  return true;
}

std::vector<std::string> archivesUnder(const fs::path& root) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) paths.push_back(entry.path().string());
  return paths;
}

// arcex -l ARCHIVE, its output to /dev/null; arcex ends with 1 when it listed to the end.
bool arcexListing(const std::string& arcex, const std::string& archive) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char list[] = "-l";
  char* argv[] = {const_cast<char*>(arcex.c_str()), list, const_cast<char*>(archive.c_str()), nullptr};
  pid_t pid = 0;
  const int error = posix_spawn(&pid, arcex.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return error == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

struct Timed {
  std::uint64_t hits = 0;
  double firstMs = -1;
};

Timed runSearch(const fs::path& root, zen::search::SearchQuery query) {
  Timed timed;
  const auto start = Clock::now();
  zen::search::FolderSearch::Callbacks callbacks;
  callbacks.hit = [&](zen::search::SearchHit) {
    if (timed.hits++ == 0) timed.firstMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  const std::atomic<bool> stop = false;
  zen::search::FolderSearch(std::move(query)).run(root.string(), callbacks, stop);
  return timed;
}

// Every member of every archive decoded into a sink that keeps nothing, on `threads` threads.
bool decodeAll(const std::vector<std::string>& archives, unsigned threads) {
  std::atomic<std::size_t> next = 0;
  std::atomic<bool> ok = true;
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (std::size_t i; (i = next++) < archives.size();) {
        std::FILE* file = std::fopen(archives[i].c_str(), "rb");
        if (!file) {
          ok = false;
          continue;
        }
        zen::archive::PakDirectoryReader reader(file);
        for (zen::archive::PakEntry entry; reader.next(entry);)
          if (!zen::archive::decodeMember(file, reader.fileSize(), entry, [](auto) { return true; }).ok()) ok = false;
        std::fclose(file);
      }
    });
  for (std::thread& t : pool) t.join();
  return ok;
}

// The peak resident size of a child that runs `work`, in KiB.
template <class Work>
long childPeakKib(Work work) {
  const pid_t pid = fork();
  if (pid == 0) {
    work();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: search_timing ARCEX [FOLDER]\n");
    return 1;
  }
  const std::string arcex = argv[1];
  std::string folder = std::string(argc == 3 ? argv[2] : "/tmp") + "/zen-search-bench-XXXXXX";
  if (!mkdtemp(folder.data())) return 1;
  const fs::path listRoot = fs::path(folder) / "names", contentRoot = fs::path(folder) / "content";
  int result = 1;
  if (makeListTree(listRoot) && makeContentTree(contentRoot)) {
    const std::vector<std::string> listArchives = archivesUnder(listRoot);
    const std::vector<std::string> contentArchives = archivesUnder(contentRoot);
    const unsigned cores = zen::core::usableCores();
    using zen::core::FileCategory;
    using zen::core::NamePattern;
    auto byName = [] { return zen::search::SearchQuery{NamePattern("*member01??.msh"), std::nullopt, std::nullopt}; };
    auto byClass = [] { return zen::search::SearchQuery{NamePattern(""), FileCategory::Archive, std::nullopt}; };
    auto byContent = [] {
      const std::string needle = "no such text";
      return zen::search::SearchQuery{NamePattern(""), std::nullopt, std::vector<std::uint8_t>(needle.begin(), needle.end())};
    };
    // One untimed run of each warms the cache.
    for (const std::string& a : listArchives) arcexListing(arcex, a);
    runSearch(listRoot, byName());
    decodeAll(contentArchives, cores);

    const double arcexMs = bestMilliseconds(kRuns, [&] {
      for (const std::string& a : listArchives)
        if (!arcexListing(arcex, a)) return false;
      return true;
    });
    double firstMs = 1e300;
    std::uint64_t nameHits = 0, classHits = 0;
    const double nameMs = bestMilliseconds(kRuns, [&] {
      const Timed t = runSearch(listRoot, byName());
      firstMs = std::min(firstMs, t.firstMs);
      nameHits = t.hits;
      return t.hits > 0;
    });
    const double classMs = bestMilliseconds(kRuns, [&] {
      classHits = runSearch(listRoot, byClass()).hits;
      return classHits == kListArchives;
    });
    const double decodeMs = bestMilliseconds(3, [&] { return decodeAll(contentArchives, cores); });
    const double contentMs = bestMilliseconds(3, [&] { return runSearch(contentRoot, byContent()).hits == 0; });

    std::printf("%d archives of %d members; %u cores; best of %d runs\n", kListArchives, kListMembers, cores, kRuns);
    std::printf("arcex -l of each, one after another:   %8.1f ms\n", arcexMs);
    std::printf("search by name (%llu found):           %8.1f ms, ratio %.2f (target: at most 1.50)\n",
                static_cast<unsigned long long>(nameHits), nameMs, nameMs / arcexMs);
    std::printf("search by class (%llu found):          %8.1f ms, ratio %.2f (target: at most 1.50)\n",
                static_cast<unsigned long long>(classHits), classMs, classMs / arcexMs);
    std::printf("first result after:                   %8.1f ms (target: at most 200)\n", firstMs);
    std::printf("%d archives of %d members of %zu bytes (%.2f GiB decoded)\n", kContentArchives, kContentMembers,
                kContentMemberSize, kContentArchives * kContentMembers * double(kContentMemberSize) / (1 << 30));
    std::printf("decoding every member into sinks:      %8.1f ms\n", decodeMs);
    std::printf("search by content:                     %8.1f ms, ratio %.2f (target: at most 1.30)\n", contentMs,
                contentMs / decodeMs);
    std::printf("peak memory of a content search, KiB:  ");
    std::fflush(stdout);
    childPeakKib([&] { runSearch(contentRoot, byContent()); });
    std::printf("peak memory of a bare child, KiB:      ");
    std::fflush(stdout);
    childPeakKib([] {});
    result = 0;
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return result;
}
