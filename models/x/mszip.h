#pragma once
// MSZIP, the block compression of compressed `.x` files.
//
// Format notes:
//  - the compressed data is a sequence of blocks up to the end of the file;
//  - a block is: u16 uncompressed size (at most 32768), u16 compressed size
//    (counting the two signature bytes), the signature "CK", then a raw
//    deflate stream (no zlib header) that ends on a final deflate block;
//  - every block starts a fresh deflate stream, but may refer back into the
//    previous block's uncompressed bytes: a reader hands those (up to 32 KiB)
//    to inflate as its dictionary;
//  - the blocks this project writes never refer back, so any reader decodes
//    them, with or without a dictionary.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zen::models {

inline constexpr std::size_t kMszipBlockSize = 32768;

// The blocks for `data`.
std::vector<std::uint8_t> mszipCompress(std::span<const std::uint8_t> data);

struct MszipResult {
  std::vector<std::uint8_t> data;
  std::string error;  // empty on success
};

// Decodes all blocks of `blocks`. The result never grows beyond `limit`
// bytes; more data is an error. `sizeHint` (what the file says it will be)
// only sizes the first allocation, within the limit.
MszipResult mszipDecompress(std::span<const std::uint8_t> blocks, std::size_t limit, std::size_t sizeHint = 0);

}  // namespace zen::models
