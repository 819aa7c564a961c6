// Any bytes through the encoder: the first byte picks the dictionary size and
// the level, the rest (at most 4 KiB, so that each input is quick; the tests
// cross the smallest level's chunk ends) is the data. Every stream decodes
// back to the data, with the end mark, and each piece size gives the same
// stream. The pieces go through an encoder kept from input to input and
// restarted, which must write what a new one does.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "archive/explode.h"
#include "archive/implode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  using namespace zen::archive;
  const unsigned dictionary = 1024u << (data[0] % 3);
  const ImplodeLevel level = data[0] & 0x80 ? ImplodeLevel::Smallest : ImplodeLevel::Default;
  const std::span<const std::uint8_t> input(data + 1, std::min<std::size_t>(size - 1, 4 * 1024));

  const std::vector<std::uint8_t> stream = implode(input, dictionary, level);
  std::vector<std::uint8_t> pieces;
  static Imploder kept[3][2] = {{{1024, {}}, {1024, {}, ImplodeLevel::Smallest}},
                                {{2048, {}}, {2048, {}, ImplodeLevel::Smallest}},
                                {{4096, {}}, {4096, {}, ImplodeLevel::Smallest}}};
  Imploder& imploder = kept[data[0] % 3][level == ImplodeLevel::Smallest];
  imploder.restart([&](auto block) { pieces.insert(pieces.end(), block.begin(), block.end()); });
  const std::size_t step = 1 + data[0] % 97;
  for (std::size_t at = 0; at < input.size(); at += step) imploder.write(input.subspan(at, std::min(step, input.size() - at)));
  imploder.finish();
  if (pieces != stream) std::abort();

  MemoryStream source(stream);
  std::vector<std::uint8_t> back;
  const ExplodeResult result = explodeStream(source, input.size() + 1, [&](auto block) {
    back.insert(back.end(), block.begin(), block.end());
    return true;
  });
  if (result.state != tcExploder::State::EndMark || result.copiedFromBeforeStart) std::abort();
  if (back.size() != input.size() || !std::equal(back.begin(), back.end(), input.begin())) std::abort();
  return 0;
}
