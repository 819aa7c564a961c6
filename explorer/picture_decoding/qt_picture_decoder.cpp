#include "explorer/picture_decoding/qt_picture_decoder.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <unistd.h>

#include "core/regular_file.h"

namespace zen::explorer {

std::optional<core::DecodedPicture> QtPictureDecoder::decode(const std::string& path) {
  // Opened by its bytes (Qt would turn a name that is no UTF-8 into one that
  // names nothing), and only when it is a regular file: a FIFO would block.
  const int fd = core::openRegularFile(path);
  if (fd < 0) return std::nullopt;
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return std::nullopt;
  }
  QImageReader reader(&file);
  reader.setDecideFormatFromContent(true);
  reader.setAllocationLimit(m_allocationLimitMb);
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  // The RGB copy and the vector below stay within the same limit.
  const std::uint64_t bytes = std::uint64_t(image.width()) * std::uint64_t(image.height()) * 3;
  if (bytes > (std::uint64_t(m_allocationLimitMb) << 20)) return std::nullopt;
  image = image.convertToFormat(QImage::Format_RGB888);
  if (image.isNull()) return std::nullopt;

  core::DecodedPicture picture{image.width(), image.height(), {}};
  picture.pixels.reserve(static_cast<std::size_t>(bytes / 3));
  for (int y = 0; y < image.height(); ++y) {
    const uchar* line = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x, line += 3) picture.pixels.push_back({line[0], line[1], line[2]});
  }
  return picture;
}

}  // namespace zen::explorer
