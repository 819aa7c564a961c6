#include "archive/zip_member_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "archive/byte_stream.h"
#include "archive/explode.h"

namespace zen::archive {

namespace {

constexpr std::size_t kBlock = 256 * 1024;

// The member's compressed bytes and nothing after them.
class MemberSource final : public ByteStream {
 public:
  MemberSource(std::FILE* file, std::uint32_t size) : m_file(file), m_left(size) {}
  std::size_t read(std::uint8_t* dst, std::size_t max) override {
    const std::size_t n = std::fread(dst, 1, std::min<std::uint64_t>(max, m_left), m_file);
    m_left -= n;
    return n;
  }
  std::uint64_t left() const { return m_left; }

 private:
  std::FILE* m_file;
  std::uint64_t m_left;
};

// Passes blocks on, counting them and their CRC-32, and refuses to go past
// the stated size. With an overlapped sink, the CRC-32 and the final sink
// run on its worker thread while the decoder goes on.
class CheckedSink {
 public:
  CheckedSink(const BlockSink& sink, std::uint32_t limit, OverlappedSink* overlapped)
      : m_sink(sink), m_limit(limit), m_overlapped(overlapped) {
    if (m_overlapped) m_overlapped->begin([this](std::span<const std::uint8_t> block) { return consume(block); });
  }
  // The worker may still hold a block for this sink (a decoder that threw).
  ~CheckedSink() { finish(); }
  CheckedSink(const CheckedSink&) = delete;
  CheckedSink& operator=(const CheckedSink&) = delete;
  bool put(std::span<const std::uint8_t> block) {
    if (m_produced + block.size() > m_limit) {
      m_tooLong = true;
      return false;
    }
    m_produced += block.size();
    return m_overlapped ? m_overlapped->put(block) : consume(block);
  }
  // Waits for the blocks still being consumed; call before reading the state.
  void finish() {
    if (m_overlapped) m_overlapped->end();
  }
  bool tooLong() const { return m_tooLong; }
  bool writeFailed() const { return m_writeFailed; }
  std::uint64_t produced() const { return m_produced; }
  std::uint32_t crc() const { return static_cast<std::uint32_t>(m_crc); }

 private:
  bool consume(std::span<const std::uint8_t> block) {
    m_crc = crc32(m_crc, block.data(), static_cast<uInt>(block.size()));
    if (!m_sink(block)) m_writeFailed = true;
    return !m_writeFailed;
  }

  const BlockSink& m_sink;
  std::uint64_t m_limit;
  OverlappedSink* m_overlapped;
  std::uint64_t m_produced = 0;
  uLong m_crc = crc32(0L, Z_NULL, 0);  // written by consume() only
  bool m_writeFailed = false;          // likewise
  bool m_tooLong = false;
};

DecodeStatus copyStored(MemberSource& source, CheckedSink& out) {
  std::vector<std::uint8_t> block(kBlock);
  while (source.left()) {
    const std::size_t n = source.read(block.data(), block.size());
    if (n == 0) return DecodeStatus::DataEndsEarly;
    if (!out.put({block.data(), n})) return DecodeStatus::Ok;  // the caller reads the sink's state
  }
  return DecodeStatus::Ok;
}

DecodeStatus inflateRaw(MemberSource& source, CheckedSink& out) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return DecodeStatus::BadData;
  std::vector<std::uint8_t> in(64 * 1024), block(kBlock);
  DecodeStatus status = DecodeStatus::Ok;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (z.avail_in == 0) {
      z.avail_in = static_cast<uInt>(source.read(in.data(), in.size()));
      z.next_in = in.data();
      if (z.avail_in == 0) {
        status = DecodeStatus::DataEndsEarly;
        break;
      }
    }
    z.next_out = block.data();
    z.avail_out = static_cast<uInt>(block.size());
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      status = DecodeStatus::BadData;
      break;
    }
    const std::size_t got = block.size() - z.avail_out;
    if (got && !out.put({block.data(), got})) break;
  }
  inflateEnd(&z);
  return status;
}

DecodeStatus explode(MemberSource& source, CheckedSink& out, std::uint32_t size) {
  // One byte more than stated is asked for, so a stream that goes on is seen.
  const ExplodeResult r =
      explodeStream(source, std::uint64_t{size} + 1, [&](auto block) { return out.put(block); });
  if (r.error != ExplodeError::None || r.state == tcExploder::State::Failed)
    return DecodeStatus::BadData;
  if (r.state == tcExploder::State::EndOfInput && r.produced < size) return DecodeStatus::DataEndsEarly;
  return DecodeStatus::Ok;
}

}  // namespace

const char* decodeStatusText(DecodeStatus status) {
  switch (status) {
    case DecodeStatus::Ok: return "ok";
    case DecodeStatus::UnsupportedMethod: return "unsupported compression method";
    case DecodeStatus::Encrypted: return "encrypted members are not supported";
    case DecodeStatus::DataEndsEarly: return "data ends early";
    case DecodeStatus::BadData: return "damaged data";
    case DecodeStatus::WrongSize: return "size differs from the header";
    case DecodeStatus::CrcMismatch: return "CRC-32 error";
    case DecodeStatus::WriteFailed: return "cannot write the file";
  }
  return "";
}

DecodeResult decodeMember(std::FILE* file, std::uint64_t dataOffset, const ZipEntry& entry, const BlockSink& sink,
                          OverlappedSink* overlapped) {
  DecodeResult result;
  if (entry.encrypted()) {
    result.status = DecodeStatus::Encrypted;
    return result;
  }
  if (entry.method != 0 && entry.method != 8 && entry.method != 10) {
    result.status = DecodeStatus::UnsupportedMethod;
    return result;
  }
  if (fseeko(file, static_cast<off_t>(dataOffset), SEEK_SET) != 0) {
    result.status = DecodeStatus::DataEndsEarly;
    return result;
  }
  MemberSource source(file, entry.compressedSize);
  CheckedSink out(sink, entry.uncompressedSize, overlapped);
  switch (entry.method) {
    case 0: result.status = copyStored(source, out); break;
    case 8: result.status = inflateRaw(source, out); break;
    default: result.status = explode(source, out, entry.uncompressedSize); break;
  }
  out.finish();
  result.produced = out.produced();
  result.crc32 = out.crc();
  if (out.writeFailed())
    result.status = DecodeStatus::WriteFailed;
  else if (result.status == DecodeStatus::Ok && (out.tooLong() || result.produced != entry.uncompressedSize))
    result.status = DecodeStatus::WrongSize;
  else if (result.status == DecodeStatus::Ok && result.crc32 != entry.crc32 && !(entry.crc32 == 0 && entry.method == 10))
    // The explorer's wrapper layout records no checksum (0) for its imploded
    // members; every other member's CRC is checked, 0 included (the CRC of
    // nothing is 0).
    result.status = DecodeStatus::CrcMismatch;
  return result;
}

}  // namespace zen::archive
