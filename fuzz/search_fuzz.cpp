// Any bytes as one file of a searched folder: a PAK archive's directory,
// its members and the archives nested in them are searched by name, class
// and content within tight limits. No result may name a deeper member
// chain than the depth limit, and every result names the file searched.

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "search/file_search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("search-fuzz", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
    ::close(fd);
    return 0;
  }
  zen::search::SearchLimits limits;
  limits.nestedMemory = 1 << 20;
  limits.nestedWork = 8 << 20;
  const std::string path = "fuzz.pak";
  const std::atomic<bool> stop = false;
  const auto check = [&](const zen::search::SearchHit& hit) {
    if (hit.path != path || hit.members.size() > limits.depth) std::abort();
  };
  zen::search::SearchQuery byName{zen::core::NamePattern("*"), std::nullopt, std::nullopt};
  zen::search::searchFile(fd, path, path, byName, limits, stop, check);
  zen::search::SearchQuery byContent{zen::core::NamePattern(""), std::nullopt, std::vector<std::uint8_t>{'q', 'n', 0, 0}};
  zen::search::searchFile(fd, path, path, byContent, limits, stop, check);
  ::close(fd);
  return 0;
}
