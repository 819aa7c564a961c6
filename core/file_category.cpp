/*
 * Sorts a file into the category a list is narrowed by. The kind from classifyFile decides first.
 * Only a file of kind Other is then tested for BMP, GIF, JPEG or PNG signatures or a TGA name,
 * then a RIFF WAVE head, then a ZIP head. categoryName gives each category's plural name.
 */
#include "core/file_category.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/file_kind.h"
#include "core/name_pattern.h"

namespace zen::core {
namespace {

bool startsWith(std::span<const std::uint8_t> head, std::initializer_list<std::uint8_t> bytes) {
  return head.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), head.begin());
}

// BMP, GIF, JPEG and PNG by their signatures.
bool isStandardPictureHead(std::span<const std::uint8_t> head) {
  return startsWith(head, {'B', 'M'}) || startsWith(head, {'G', 'I', 'F', '8'}) ||
         startsWith(head, {0xFF, 0xD8, 0xFF}) || startsWith(head, {0x89, 'P', 'N', 'G'});
}

bool hasExtension(std::string_view fileName, std::string_view extension) {
  // The name must be longer than the extension and have a dot just before it, so "tga" alone
  // fails. Only the name's characters are folded, so `extension` must be passed already folded.
  if (fileName.size() <= extension.size() || fileName[fileName.size() - extension.size() - 1] != '.') return false;
  const std::string_view tail = fileName.substr(fileName.size() - extension.size());
  return std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) { return foldLatin1(a) == b; });
}

bool isRiffWave(std::span<const std::uint8_t> head) {
  // The size check comes after startsWith but before the range is formed, so head.begin() + 12 is
  // only reached on a head of 12 or more bytes. Only the four letters of "WAVE" are compared, not
  // its terminating zero.
  return startsWith(head, {'R', 'I', 'F', 'F'}) && head.size() >= 12 && std::equal(head.begin() + 8, head.begin() + 12, "WAVE");
}

}  // namespace

std::string_view categoryName(FileCategory category) {
  switch (category) {
    case FileCategory::Picture: return "pictures";
    case FileCategory::Palette: return "palettes";
    case FileCategory::Mesh: return "meshes";
    case FileCategory::Sound: return "sounds";
    case FileCategory::Archive: return "archives";
    case FileCategory::Other: break;
  }
  // Other and any value outside the enum both end here.
  return "other";
}

bool isZipHead(std::span<const std::uint8_t> head) {
  return startsWith(head, {'P', 'K', 3, 4}) || startsWith(head, {'P', 'K', 5, 6});
}

FileCategory fileCategory(std::span<const std::uint8_t> head, std::string_view fileName) {
  switch (classifyFile(head, fileName).kind) {
    case FileKind::Picture: return FileCategory::Picture;
    case FileKind::Palette: return FileCategory::Palette;
    case FileKind::Mesh:
    case FileKind::AnimatedMesh:
    case FileKind::XModel: return FileCategory::Mesh;
    case FileKind::Sound: return FileCategory::Sound;
    case FileKind::Archive: return FileCategory::Archive;
    case FileKind::Other: break;
  }
  // A head shorter than a signature fails every startsWith, so an empty head lands in Other unless
  // the name ends in ".tga".
  if (isStandardPictureHead(head) || hasExtension(fileName, "tga")) return FileCategory::Picture;
  if (isRiffWave(head)) return FileCategory::Sound;
  if (isZipHead(head)) return FileCategory::Archive;
  return FileCategory::Other;
}

}  // namespace zen::core
