#pragma once
// The picture a model's material names as its texture, found beside the
// model: the name's last part (after the last "/" or "\"), in the model's
// folder, so that a name from a file never reaches outside that folder.
// BMP, PNG, JPEG and GIF are read with Qt's reader, TGA and the game's
// planar bitmaps with the project's own readers (a bitmap drawn with the
// palette the explorer uses: its palette block's third colours, or grey).

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "images/picture_limits.h"

namespace zen::viewer {

// The largest texture file read, and the largest picture made of one.
inline constexpr std::uintmax_t kMaxTextureFileSize = std::uintmax_t{64} << 20;
inline constexpr std::uint64_t kMaxTexturePixels = images::kMaxPicturePixels;

struct TextureFile {
  QImage picture;     // RGBA, top row first; null when it could not be read
  std::string error;  // why not, for the status bar
};

TextureFile readTexture(const std::filesystem::path& modelFolder, const std::string& textureName);

// The picture in `bytes`, a file named `name` (a ".tga" name is read as TGA).
TextureFile decodeTexture(std::span<const std::uint8_t> bytes, const std::string& name);

}  // namespace zen::viewer
