/*
 * Recognises BMP, GIF, JPEG and PNG pictures from their first eight bytes and fills in kind, size,
 * name and the showable and savable flags. Any other first byte of a non-empty source is left to
 * the TGA reader. Header fields come through bytesAt, which reads one eight-byte window. The JPEG
 * marker scan walks the stream through ForwardReader's 64 KiB buffer instead, so reading byte by
 * byte does not cost one source read per byte.
 */
#include "images/picture_kind.h"

#include <algorithm>
#include <array>
#include <vector>

namespace zen::images {
namespace {

// Reads a source forward in blocks; bytes past its end are 0.
class ForwardReader {
 public:
  ForwardReader(core::ByteSource& source, std::uint64_t position) : m_source(source), m_position(position) {}
  std::uint64_t position() const { return m_position; }
  std::uint8_t next() {
    // A refill happens when the position lies before the buffered block or at or past its end.
    // Since every position is below the initial UINT64_MAX start, the first call always refills.
    if (m_position < m_blockStart || m_position - m_blockStart >= m_block.size()) {
      m_blockStart = m_position;
      m_source.read(m_blockStart, m_block);
    }
    return m_block[m_position++ - m_blockStart];
  }

 private:
  core::ByteSource& m_source;
  std::uint64_t m_position;
  std::uint64_t m_blockStart = UINT64_MAX;  // nothing buffered yet
  std::vector<std::uint8_t> m_block = std::vector<std::uint8_t>(std::size_t{1} << 16);
};

std::array<std::uint8_t, 8> bytesAt(core::ByteSource& source, std::uint64_t offset) {
  std::array<std::uint8_t, 8> b;
  source.read(offset, b);
  return b;
}

std::string sizeText(std::int32_t width, std::int32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

std::optional<std::pair<std::int32_t, std::int32_t>> jpegFrameSize(core::ByteSource& source) {
  const std::uint64_t length = source.size();
  ForwardReader in(source, 2);
  // The loop of the original counted r = length - position down and stopped
  // when it fell below 1; a marker then counts only while r is above 0.
  bool found = false;
  do {
    if (in.next() == 0xFF) found = in.next() == 0xC0;
  } while (!found && in.position() < length);
  // Being found with the position at the length means C0 was the last byte. For example, with
  // length 10 and C0 at offset 9, the position is 10, so there is no size.
  if (!found || in.position() >= length) return std::nullopt;
  // Two length bytes and a precision byte follow C0, so b[0..1] is the height and b[2..3] the
  // width; the pair is returned width first.
  const auto b = bytesAt(source, in.position() + 3);
  return std::pair{static_cast<std::int32_t>(b[2] << 8 | b[3]), static_cast<std::int32_t>(b[0] << 8 | b[1])};
}

RecognitionResult recogniseStandardPicture(core::ByteSource& source) {
  RecognitionResult result;
  StandardPicture& p = result.picture;
  const auto head = bytesAt(source, 0);
  switch (head[0]) {
    case 'B': {
      if (source.size() < 2 || head[1] != 'M') return result;
      const auto size = bytesAt(source, 18);
      p.kind = PictureKind::Bmp;
      // The fourth byte is widened to unsigned before shifting by 24, and the result is
      // reinterpreted as a signed i32, so a stored 0xFFFFFFD2 gives -46.
      p.width = static_cast<std::int32_t>(size[0] | size[1] << 8 | size[2] << 16 | std::uint32_t{size[3]} << 24);
      p.height = static_cast<std::int32_t>(size[4] | size[5] << 8 | size[6] << 16 | std::uint32_t{size[7]} << 24);
      p.name = "BMP Picture " + sizeText(p.width, p.height);
      p.extension = "bmp";
      p.showable = true;
      break;
    }
    case 'G': {
      if (source.size() < 3 || head[1] != 'I' || head[2] != 'F') return result;
      p.kind = PictureKind::Gif;
      // Passing through int16 makes the bytes FF FF read as -1, not 65535.
      p.width = static_cast<std::int16_t>(head[6] | head[7] << 8);
      const auto size = bytesAt(source, 8);
      p.height = static_cast<std::int16_t>(size[0] | size[1] << 8);
      p.name = "GIF Picture " + sizeText(p.width, p.height);
      p.extension = "gif";
      p.showable = p.savable = true;
      break;
    }
    case 0xFF: {
      if (source.size() < 2 || head[1] != 0xD8) return result;
      p.kind = PictureKind::Jpeg;
      p.name = "JPG Picture ";
      p.extension = "jpg";
      if (const auto size = jpegFrameSize(source)) {
        p.width = size->first;
        p.height = size->second;
        p.name += sizeText(p.width, p.height);
        p.showable = p.savable = true;
      }
      break;
    }
    case 0x89: {
      // The signature, then the IHDR chunk: length, "IHDR", width, height.
      constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
      if (!std::equal(head.begin(), head.end(), kSignature)) return result;
      const auto ihdr = bytesAt(source, 8);
      const auto size = bytesAt(source, 16);
      p.kind = PictureKind::Png;
      p.name = "PNG Picture ";
      p.extension = "png";
      // Only bytes 4 to 7 of the window are compared with the first four letters of "IHDR".
      if (source.size() >= 24 && std::equal(ihdr.begin() + 4, ihdr.end(), "IHDR")) {
        p.width = static_cast<std::int32_t>(std::uint32_t{size[0]} << 24 | size[1] << 16 | size[2] << 8 | size[3]);
        p.height = static_cast<std::int32_t>(std::uint32_t{size[4]} << 24 | size[5] << 16 | size[6] << 8 | size[7]);
        p.name += sizeText(p.width, p.height);
        p.showable = p.savable = true;
      }
      break;
    }
    default:
      // An empty source stays NotPicture instead of being sent to the TGA reader.
      if (source.size() == 0) return result;
      result.recognition = Recognition::TryTga;
      return result;
  }
  result.recognition = Recognition::Picture;
  return result;
}

}  // namespace zen::images
