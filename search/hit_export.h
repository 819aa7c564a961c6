#pragma once
// Found items written out as files of their own, decoded, into one folder:
// each under the name a save dialog would propose for it
// (archive::proposedFileName), so that no member name reaches outside the
// folder, and never over a file already there: a taken name gets " (2)",
// " (3)", ... before its extension.

#include <string>
#include <vector>

#include "search/search_hit.h"

namespace zen::search {

struct ExportedHits {
  std::vector<std::string> paths;  // the files written
  std::string problems;            // one line for each item not written
};

// Skipped items are left out.
ExportedHits exportHits(const std::vector<SearchHit>& hits, const std::string& folder, const SearchLimits& limits = {});

}  // namespace zen::search
