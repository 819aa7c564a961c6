#pragma once
// The search of a folder tree: its loose files and the members of every
// archive in it (file_search.h says how one file is searched).
//
// The tree is walked from the root's descriptor with openat, never by
// joining names again, and symbolic links are not followed at all: a link is
// named as skipped, so nothing outside the tree is ever read. FIFOs, devices
// and sockets are skipped without being opened; unreadable folders are
// named with the system's reason. Each file is one task for a pool of
// workers (one per usable core); the walk waits while the queue of files is
// full, so a huge tree holds only a few open files at a time.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "search/search_hit.h"
#include "search/search_query.h"

namespace zen::search {

struct SearchProgress {
  std::uint64_t filesFound = 0;  // regular files the walk has found so far
  std::uint64_t filesDone = 0;   // of them, searched
  std::uint64_t hits = 0;        // results handed on (skipped items included)
  bool walkDone = false;         // filesFound is the total
};

class FolderSearch {
 public:
  // `hit` and `progress` are called from the worker threads and the walking
  // thread, but never two calls at once: they need no lock of their own. No
  // call comes once `stop` has been seen set, nor after run() returns.
  struct Callbacks {
    HitSink hit;
    std::function<void(const SearchProgress&)> progress;  // optional; after every file
  };

  explicit FolderSearch(SearchQuery query, SearchLimits limits = {})
      : m_query(std::move(query)), m_limits(limits) {}

  // Searches the tree under `root` (a folder; a link given as the root
  // itself is followed) and returns when all is searched or soon after
  // `stop` is set.
  void run(const std::string& root, const Callbacks& callbacks, const std::atomic<bool>& stop) const;

 private:
  SearchQuery m_query;
  SearchLimits m_limits;
};

}  // namespace zen::search
