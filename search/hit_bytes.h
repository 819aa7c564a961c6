#pragma once
// The bytes of an item a search found, for writing it out: a loose file's
// own, or a member's decoded, reached through the archives it is inside
// (nested archives decoded in memory within the search's limits).

#include <string>

#include "archive/member_decoding.h"
#include "search/search_hit.h"

namespace zen::search {

// Hands the bytes of `hit`'s item to `sink` in blocks; "" or what went wrong
// (the file or a member is gone, damaged, or a nested archive is larger than
// the limits). The file is opened without following a link; of members of
// one name, the first is taken.
std::string readHitBytes(const SearchHit& hit, const archive::MemberSink& sink, const SearchLimits& limits = {});

}  // namespace zen::search
