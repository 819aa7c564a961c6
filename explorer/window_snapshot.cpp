/*
 * Grabs the window as it is drawn now, encodes the picture as PNG in memory, and then gives the
 * bytes to the whole-file writer, passing on its reason when that fails.
 */
#include "explorer/window_snapshot.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>

#include "core/output_file.h"

namespace zen::explorer {

std::string writeWindowPicture(QWidget& window, const std::filesystem::path& output) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // When encoding fails, the function returns before any file is touched.
  if (!window.grab().toImage().save(&buffer, "PNG")) return "the picture could not be encoded";
  std::string why;
  if (!core::writeWholeFile(output, {reinterpret_cast<const std::uint8_t*>(png.data()), static_cast<std::size_t>(png.size())},
                            &why))
    return why;
  return {};
}

}  // namespace zen::explorer
