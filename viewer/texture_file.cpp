/*
 * Loads the texture a model's material names from the model's folder and turns it into an RGBA
 * QImage. readTexture cuts the name down to its last path part, reads the whole file through
 * readWhole under kMaxTextureFileSize, then hands the bytes to decodeTexture. decodeTexture tries
 * the planar bitmap reader first, then TGA for a ".tga" name, and otherwise Qt's reader. Each
 * failure comes back through failed as a null picture with a reason.
 */
#include "viewer/texture_file.h"

#include <QBuffer>
#include <QImageReader>
#include <cerrno>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "core/byte_source.h"
#include "core/regular_file.h"
#include "images/planar_bitmap.h"
#include "images/tga_file.h"

namespace zen::viewer {
namespace {

TextureFile failed(std::string why) { return {QImage(), std::move(why)}; }

// The whole file, when it is a regular file of at most kMaxTextureFileSize bytes.
bool readWhole(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& why) {
  std::uint64_t size = 0;
  const int fd = core::openRegularFile(path, &size);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  // The size is checked before resize, so an oversized file never gets a buffer allocated.
  bool ok = size <= kMaxTextureFileSize;
  if (!ok) why = "larger than " + std::to_string(kMaxTextureFileSize) + " bytes";
  if (ok) bytes.resize(size);
  // read may return fewer bytes than asked, so the loop runs until the buffer is full. A zero
  // return before then means the file is shorter than its opened size.
  for (std::size_t at = 0; ok && at < bytes.size();) {
    const ssize_t n = ::read(fd, bytes.data() + at, bytes.size() - at);
    // An interrupted read retries without moving `at`.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = n < 0 ? std::strerror(errno) : "the file ended early";
      ok = false;
    } else {
      at += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  return ok;
}

QImage fromPlanarBitmap(const images::PlanarBitmap& b) {
  QImage out(static_cast<int>(b.header.width), static_cast<int>(b.header.height), QImage::Format_RGBA8888);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = out.scanLine(y);
    for (int x = 0; x < out.width(); ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * out.width() + x;
      // A pixel past the end of the colour plane gets a default-constructed colour instead of
      // indexing out of range.
      const core::Rgb c = at < b.colourPlane.size() ? b.colours[b.colourPlane[at]] : core::Rgb{};
      row[x * 4] = c.r, row[x * 4 + 1] = c.g, row[x * 4 + 2] = c.b, row[x * 4 + 3] = 255;
    }
  }
  return out;
}

QImage fromTga(const images::TgaPicture& p) {
  QImage out(p.width, p.height, QImage::Format_RGBA8888);
  for (int y = 0; y < p.height; ++y) {
    auto* row = out.scanLine(y);
    for (int x = 0; x < p.width; ++x) {
      // Pixels are row-major: with width 4, pixel (x 1, y 2) is index 2*4+1 = 9.
      const core::Rgb c = p.pixels[static_cast<std::size_t>(y) * p.width + x];
      row[x * 4] = c.r, row[x * 4 + 1] = c.g, row[x * 4 + 2] = c.b, row[x * 4 + 3] = 255;
    }
  }
  return out;
}

// Only `s` is lower-cased, so `end` must be given in lower case. For example, "WALL.TGA" matches
// ".tga".
bool endsWithNoCase(const std::string& s, const std::string& end) {
  if (s.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - end.size() + i])) != end[i]) return false;
  return true;
}

}  // namespace

TextureFile readTexture(const std::filesystem::path& modelFolder, const std::string& textureName) {
  // "maps\\stone/wall.tga" gives "wall.tga". A name ending in a separator leaves an empty name and
  // fails.
  const std::size_t slash = textureName.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? textureName : textureName.substr(slash + 1);
  // Rejecting "." and ".." keeps the path inside modelFolder.
  if (name.empty() || name == "." || name == "..") return failed("no file name");
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!readWhole(modelFolder / name, bytes, why)) return failed(why);
  return decodeTexture(bytes, name);
}

TextureFile decodeTexture(std::span<const std::uint8_t> bytes, const std::string& name) {
  images::ReadOptions bitmapReading = images::kExplorerReading;
  bitmapReading.maxPicturePixels = kMaxTexturePixels;
  const images::BitmapReadResult bitmap = images::readPlanarBitmap(bytes, bitmapReading);
  if (bitmap.status == images::ReadStatus::Ok) return {fromPlanarBitmap(bitmap.bitmap), {}};
  // Any other status means the bytes were taken for a planar bitmap but could not be read, so no
  // other format is tried.
  if (bitmap.status != images::ReadStatus::NotPlanarBitmap) return failed("a damaged planar bitmap");

  if (endsWithNoCase(name, ".tga")) {
    core::MemorySource source(bytes);
    const auto [header, read] = images::readTgaHeader(source);
    std::optional<images::TgaPicture> picture;
    if (read == images::kTgaHeaderSize && images::isShowableTga(header))
      picture = images::buildTgaPicture(source, header, kMaxTexturePixels * 3);
    if (!picture) return failed("a TGA picture this viewer cannot read");
    return {fromTga(*picture), {}};
  }

  QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  QImageReader reader(&buffer);
  // size() reads only the header, so an oversized picture is refused before decoding. An invalid
  // size skips the check. The 64-bit product avoids int overflow, e.g. 50000 × 50000.
  const QSize size = reader.size();
  if (size.isValid() && static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) > kMaxTexturePixels)
    return failed("the picture is too large");
  QImage picture = reader.read();
  if (picture.isNull()) return failed(reader.errorString().toStdString());
  // Converting to RGBA8888 gives the same pixel layout as the bitmap and TGA routes.
  return {picture.convertToFormat(QImage::Format_RGBA8888), {}};
}

}  // namespace zen::viewer
