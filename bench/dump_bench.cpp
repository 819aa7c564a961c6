// The binary dump reads one page, whatever the file's size: initializing the
// dump of a sparse 8 GiB file and showing its last page should take at most
// twice as long as the same for a 1 KiB file. One run; prints both times and
// their ratio. Arguments (run-bench passes Google Benchmark's) are ignored.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dump/binary_dump.h"
#include "testsupport/port_fakes.h"

namespace {

using Clock = std::chrono::steady_clock;

bool makeFile(const std::string& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  if (fd < 0) return false;
  const char tail[] = "last";
  const bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
                  ::pwrite(fd, tail, 4, static_cast<off_t>(size - 4)) == 4;
  ::close(fd);
  return ok;
}

// Nanoseconds per Initialize + Show + move to the last page, over `count` fresh handlers.
double timeLastPage(const std::string& path, int count) {
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    zen::testsupport::MemoryReportPane report;
    zen::testsupport::MemoryScrollBar scroll;
    zen::dump::CBINFile dump(report, scroll);
    if (!dump.Initialize(path, nullptr, nullptr)) std::abort();
    dump.Show(nullptr);
    scroll.setValue(scroll.maximum());
    if (report.text().find("last") == std::string::npos) std::abort();
  }
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / count;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/zen-dump-bench-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const std::string dir = pattern, big = dir + "/big.bin", small = dir + "/small.bin";
  if (!makeFile(big, std::uint64_t{8} << 30) || !makeFile(small, 1024)) {
    std::printf("cannot make the sparse 8 GiB file in %s\n", dir.c_str());
    std::filesystem::remove_all(dir);
    return 0;
  }
  // Rounds alternate between the files; the median round of each counts.
  std::vector<double> bigTimes, smallTimes;
  for (int round = 0; round < 15; ++round) {
    smallTimes.push_back(timeLastPage(small, 2000));
    bigTimes.push_back(timeLastPage(big, 2000));
  }
  std::sort(bigTimes.begin(), bigTimes.end());
  std::sort(smallTimes.begin(), smallTimes.end());
  const double bigNs = bigTimes[bigTimes.size() / 2], smallNs = smallTimes[smallTimes.size() / 2];
  std::printf("dump, Initialize + last page: 8 GiB sparse %.1f us, 1 KiB %.1f us, ratio %.2f (target at most 2)\n",
              bigNs / 1000, smallNs / 1000, bigNs / smallNs);
  std::filesystem::remove_all(dir);
  return 0;
}
