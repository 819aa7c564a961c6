// Any bytes as a ZIP archive found inside an archive, which the explorer
// opens as a PAK of its members: within the budget it makes a PAK whose
// directory reads whole and whose every member lies inside it; else it
// refuses with a reason.

#include <cstdio>
#include <cstdlib>

#include "archive/pak_directory.h"
#include "archive/zip_as_pak.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::FILE* zip = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (!zip) return 0;
  constexpr std::uint64_t kBudget = 1 << 20;
  zen::archive::ZipAsPak made = zen::archive::zipAsPak(zip, kBudget);
  std::fclose(zip);
  if (made.pak.empty() != !made.problem.empty() || made.pak.size() > kBudget) std::abort();
  if (made.pak.empty()) return 0;
  std::FILE* pak = fmemopen(made.pak.data(), made.pak.size(), "rb");
  if (!pak) return 0;
  zen::archive::PakDirectoryReader reader(pak);
  for (zen::archive::PakEntry entry; reader.next(entry);)
    if (!entry.isStored() || !reader.dataInFile(entry)) std::abort();
  if (reader.truncated() || !reader.headerComplete()) std::abort();
  std::fclose(pak);
  return 0;
}
