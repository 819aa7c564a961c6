// Any bytes as a PAK archive whose members are read page by page as the
// explorer's dump reads a member too large to hold, with a small window and
// close restart points so that pages fall before, in and after the window
// and the decoder is taken from restart points back and ahead: every page
// equals the same bytes
// of the member decoded whole (zeros where the stream gives none), whatever
// the order of the pages. Members and output are capped.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/member_decoding.h"
#include "archive/pak_directory.h"
#include "explorer/member_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int fd = memfd_create("archive", 0);
  if (fd < 0) return 0;
  if (::write(fd, data, size) != static_cast<ssize_t>(size)) return ::close(fd), 0;
  std::FILE* archive = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  zen::archive::PakDirectoryReader directory(archive);
  constexpr std::uint64_t kCap = 1 << 16;
  int members = 0;
  for (zen::archive::PakEntry entry; members < 4 && directory.next(entry); ++members) {
    if (!zen::archive::memberDataInArchive(entry, directory.fileSize())) continue;
    std::vector<std::uint8_t> whole;
    zen::archive::decodeMember(archive, directory.fileSize(), entry, [&](auto block) {
      whole.insert(whole.end(), block.begin(), block.end());
      return whole.size() < kCap;
    });
    zen::explorer::MemberPages pages(fd, entry, 4096, 3000);
    // On, far on, back into the window, back before it, ahead past restart
    // points, back to one, the start, past the end.
    const std::uint64_t offsets[] = {0, 256, 9000, 8800, 100, 20000, 6100, 15000, 0, kCap - 256, pages.size()};
    for (std::uint64_t offset : offsets) {
      std::uint8_t page[256];
      const std::size_t count = pages.read(offset, page);
      if (count > 0 && offset + count > pages.size()) std::abort();
      for (std::size_t i = 0; i < sizeof page; ++i) {
        const std::uint64_t at = offset + i;
        const std::uint8_t expected = i < count && at < whole.size() ? whole[at] : 0;
        if (at < kCap && (i < count ? at < whole.size() && page[i] != expected : page[i] != 0)) std::abort();
      }
    }
  }
  std::fclose(archive);
  ::close(fd);
  return 0;
}
