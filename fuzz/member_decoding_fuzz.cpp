// Any bytes as a PAK archive whose members are decoded as the explorer's
// member preview, decoded save and member classes do: each result stays within its entry's
// original size, the sink gets exactly what is counted, and every outcome has
// words. Members and output are capped, as one input may hold thousands of
// entries that each decode the rest of the file.

#include <cstdio>
#include <cstdlib>

#include "archive/member_decoding.h"
#include "archive/pak_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::FILE* archive = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (!archive) return 0;
  zen::archive::PakDirectoryReader directory(archive);
  int decoded = 0;
  for (zen::archive::PakEntry entry; decoded < 8 && directory.next(entry); ++decoded) {
    std::uint64_t given = 0;
    const auto result = zen::archive::decodeMember(archive, directory.fileSize(), entry, [&](auto block) {
      given += block.size();
      return given < (1u << 16);
    });
    if (result.produced != given && result.outcome != zen::archive::MemberDecodeOutcome::Stopped) std::abort();
    if (entry.originalSize >= 0 && result.produced > static_cast<std::uint64_t>(entry.originalSize)) std::abort();
    const std::string words = zen::archive::memberDecodeMessage(result, entry, directory.fileSize());
    if (words.empty() != (result.ok() || result.outcome == zen::archive::MemberDecodeOutcome::Stopped)) std::abort();
    // The head the member list's classes are told by: never more than asked
    // or than the member holds.
    std::vector<std::uint8_t> head;
    const auto headResult = zen::archive::decodeMemberHead(archive, directory.fileSize(), entry, 20, head);
    if (head.size() > 20 || (entry.originalSize >= 0 && head.size() > static_cast<std::uint64_t>(entry.originalSize)))
      std::abort();
    if (headResult.produced != head.size()) std::abort();
  }
  std::fclose(archive);
  return 0;
}
