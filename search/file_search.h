#pragma once
// The search of one file: a loose file is matched by its name, its class
// (from its first bytes) and its content; a PAK archive is gone through
// member by member, and a member that is itself a PAK archive is decoded
// into memory and gone through in turn, as deep and as much as the limits
// allow. Everything the search could not read is handed on as a skipped
// item with its reason.
//
// A PAK archive is a container: its name and class are matched, but content
// is looked for in its members, not in its raw bytes. ZIP files are matched
// as files (their members are not searched).

#include <atomic>
#include <string>
#include <string_view>

#include "search/search_hit.h"
#include "search/search_query.h"

namespace zen::search {

// Searches the regular file open on `fd` (read with pread; the descriptor
// stays the caller's), shown as `path`, whose own name is `name`. Results go
// to `sink` on the calling thread; the work ends soon after `stop` is set.
void searchFile(int fd, const std::string& path, std::string_view name, const SearchQuery& query,
                const SearchLimits& limits, const std::atomic<bool>& stop, const HitSink& sink);

}  // namespace zen::search
