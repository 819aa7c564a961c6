/*
 * Packs bytes into MSZIP blocks and unpacks them with zlib's raw deflate. mszipCompress cuts the
 * input into 32 KiB pieces and deflates each one in a freshly reset stream, so its blocks stand
 * alone. mszipDecompress walks the block headers and checks each block against the bytes left and
 * the output limit. It then inflates the block into the output, giving the earlier output as the
 * dictionary. An error stops the walk, and the result keeps every block decoded before it.
 */
#include "models/x/mszip.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "core/little_endian.h"

namespace zen::models {
namespace {

constexpr std::size_t kBlockHeaderSize = 6;  // u16 uncompressed, u16 compressed, "CK"
constexpr std::uint8_t kSignature[2] = {'C', 'K'};

}  // namespace

std::vector<std::uint8_t> mszipCompress(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> out;
  z_stream z{};
  // Negative window bits make zlib write raw deflate with no zlib header or checksum, which is
  // what follows the "CK" signature in a block.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("cannot start the compressor");
  for (std::size_t pos = 0; pos < data.size(); pos += kMszipBlockSize) {
    const std::size_t n = std::min(kMszipBlockSize, data.size() - pos);
    const std::size_t at = out.size();
    const std::size_t bound = deflateBound(&z, static_cast<uLong>(n));
    // The output first grows by deflate's worst case for n bytes and is then cut back to what was
    // written. Empty input never enters the loop and gives no blocks at all.
    out.resize(at + kBlockHeaderSize + bound);
    // Each reset starts a stream with no history, so no block can refer back into the previous
    // one.
    deflateReset(&z);
    z.next_in = const_cast<Bytef*>(data.data() + pos);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = out.data() + at + kBlockHeaderSize;
    z.avail_out = static_cast<uInt>(bound);
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
      deflateEnd(&z);
      throw std::runtime_error("the compressor did not finish a block");
    }
    const std::size_t packed = bound - z.avail_out;
    out.resize(at + kBlockHeaderSize + packed);
    // The header is written after deflating because the compressed size is known only then. The
    // stored size adds 2 for the signature, so 100 deflate bytes are recorded as 102.
    core::writeU16le(out.data() + at, static_cast<std::uint16_t>(n));
    // a 32 KiB block never deflates beyond 65533 bytes
    core::writeU16le(out.data() + at + 2, static_cast<std::uint16_t>(packed + 2));
    out[at + 4] = kSignature[0];
    out[at + 5] = kSignature[1];
  }
  deflateEnd(&z);
  return out;
}

MszipResult mszipDecompress(std::span<const std::uint8_t> blocks, std::size_t limit, std::size_t sizeHint) {
  MszipResult result;
  std::vector<std::uint8_t>& out = result.data;
  // Deflate packs at most about 1032 bytes into one, so the blocks bound what
  // they can unpack to: a small file stating a huge size reserves little.
  constexpr std::size_t kMaxDeflateRatio = 1032;
  // For a 100-byte input that states 1 GiB under a 2 GiB limit, this reserves 100 × 1032 + 32768 =
  // 135968 bytes.
  out.reserve(std::min({sizeHint, limit, blocks.size() * kMaxDeflateRatio + kMszipBlockSize}));
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return {{}, "cannot start the decompressor"};
  std::size_t pos = 0, block = 0;
  while (pos < blocks.size()) {
    ++block;
    const std::string where = "compressed block " + std::to_string(block);
    if (blocks.size() - pos < kBlockHeaderSize) {
      result.error = where + " is cut short";
      break;
    }
    const std::size_t size = core::readU16le(blocks.data() + pos);
    const std::size_t packed = core::readU16le(blocks.data() + pos + 2);
    if (blocks[pos + 4] != kSignature[0] || blocks[pos + 5] != kSignature[1]) {
      result.error = where + " lacks its \"CK\" signature";
      break;
    }
    // A stored compressed size below 2 cannot even cover the signature, and the packed - 2 below
    // needs it to be at least 2.
    if (size > kMszipBlockSize || packed < 2) {
      result.error = where + " has impossible sizes";
      break;
    }
    if (packed - 2 > blocks.size() - pos - kBlockHeaderSize) {
      result.error = where + " is cut short";
      break;
    }
    // out never grows past limit, so limit - out.size() cannot wrap. A block that does not fit is
    // refused before any of it is written.
    if (size > limit - out.size()) {
      result.error = "the compressed data unpacks to more than " + std::to_string(limit) + " bytes";
      break;
    }
    // The previous block's output is this block's dictionary.
    inflateReset(&z);
    const std::size_t dict = block > 1 ? std::min(out.size(), kMszipBlockSize) : 0;
    if (dict > 0 && inflateSetDictionary(&z, out.data() + out.size() - dict, static_cast<uInt>(dict)) != Z_OK) {
      result.error = where + ": the decompressor refused its dictionary";
      break;
    }
    const std::size_t at = out.size();
    out.resize(at + size);
    z.next_in = const_cast<Bytef*>(blocks.data() + pos + kBlockHeaderSize);
    z.avail_in = static_cast<uInt>(packed - 2);
    z.next_out = out.data() + at;
    z.avail_out = static_cast<uInt>(size);
    const int rc = inflate(&z, Z_FINISH);
    // A block must fill exactly its stated size. Ending early leaves avail_out nonzero, and
    // needing more output keeps rc from being Z_STREAM_END. Either way the partial block is
    // dropped.
    if (rc != Z_STREAM_END || z.avail_out != 0) {
      out.resize(at);
      result.error = where + " is damaged";
      break;
    }
    // Advances past the 6 header bytes and the deflate data, whose length is the stored size less
    // the 2 signature bytes.
    pos += kBlockHeaderSize + packed - 2;
  }
  inflateEnd(&z);
  return result;
}

}  // namespace zen::models
