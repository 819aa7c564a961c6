#pragma once
// Encoder of DCL implode streams in binary mode (literals stored as plain
// bytes), with a 1024-, 2048- or 4096-byte dictionary. Input is taken in
// pieces and output handed on in blocks, so memory does not depend on the
// size of the data.
//
// Matches are found through hash chains (three-byte hashes; two-byte matches
// through a table of the last place of each byte pair), with one step of
// lazy evaluation: a match is put off by a literal when the next position
// starts a longer one. The chains are walked only so far (a speed chosen
// against a few tenths of a percent of size).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace zen::archive {

// Default: lazy matching, fast. Smallest: each chunk's literals and matches
// chosen for the fewest bits over the format's fixed codes (an optimal
// parse), several times slower.
enum class ImplodeLevel { Default, Smallest };

class Imploder {
 public:
  using Sink = std::function<void(std::span<const std::uint8_t>)>;

  // `dictionarySize` is 1024, 2048 or 4096; anything else throws std::invalid_argument.
  Imploder(unsigned dictionarySize, Sink sink, ImplodeLevel level = ImplodeLevel::Default);
  ~Imploder();
  Imploder(const Imploder&) = delete;
  Imploder& operator=(const Imploder&) = delete;

  void write(std::span<const std::uint8_t> data);
  // Encodes what is left, writes the end mark and hands on the last block.
  void finish();
  // Begins a new stream into `sink`, the same as a new Imploder of the same
  // dictionary size and level would write, keeping the memory: packing many
  // small files, the tables are refilled instead of allocated again.
  void restart(Sink sink);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// The whole stream for `data`.
std::vector<std::uint8_t> implode(std::span<const std::uint8_t> data, unsigned dictionarySize,
                                  ImplodeLevel level = ImplodeLevel::Default);

}  // namespace zen::archive
