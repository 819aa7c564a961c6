// Any bytes as a standard picture: the BMP, GIF and JPEG recognition with the
// JPEG frame scan, and the TGA header and picture build, with a lowered
// allocation limit so that a picture of the largest header sizes is refused
// quickly. The dump's page text of the first bytes comes along.

#include <algorithm>

#include "core/byte_source.h"
#include "dump/dump_text.h"
#include "images/picture_kind.h"
#include "images/tga_file.h"

namespace {
constexpr std::uint64_t kFuzzAllocationLimit = std::uint64_t{4} << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zen::core::MemorySource source({data, size});
  (void)zen::images::recogniseStandardPicture(source);
  const auto [header, count] = zen::images::readTgaHeader(source);
  if (count == zen::images::kTgaHeaderSize) {
    (void)zen::images::isShowableTga(header);
    (void)zen::images::buildTgaPicture(source, header, kFuzzAllocationLimit);
  }
  (void)zen::dump::pageText({data, std::min<std::size_t>(size, 256)});
  return 0;
}
