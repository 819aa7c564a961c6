#pragma once
// A ZIP archive's members as a PAK archive of stored members, made in
// memory: the explorer lists and opens a ZIP file found inside an archive
// (the wrapper its "save member" writes, or any other) as it lists a PAK.
//
// Memory is bounded before anything is decoded: the directory's stated
// sizes, names and PAK entries together must fit `budget`, and the decoder
// never gives a member more than its stated size (a member that would is
// refused). Folders are left out; every other member must decode whole.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace zen::archive {

// Whether `head` starts as a ZIP archive's first local header does.
bool startsAsZip(std::span<const std::uint8_t> head);

struct ZipAsPak {
  std::vector<std::uint8_t> pak;  // the PAK archive; empty when refused
  std::string problem;            // why it was refused, for the user; "" when made
};

// Reads the ZIP archive `zip` (from any position) into a PAK of its members
// in directory order, each stored under its ZIP name.
ZipAsPak zipAsPak(std::FILE* zip, std::uint64_t budget);

}  // namespace zen::archive
