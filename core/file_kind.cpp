/*
 * Decides what a file is from its first bytes, tested in a fixed order. A sound-effect header
 * comes first, then a resource header whose class id picks the kind, then the "xof " signature. A
 * ".x" name counts only when the head is empty. exportForm maps each kind to the form the export
 * run writes.
 */
#include "core/file_kind.h"

#include <algorithm>

#include "core/little_endian.h"

namespace zen::core {
namespace {

constexpr std::string_view kXSignature = "xof ";

bool hasXExtension(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  // The dot must be the next-to-last character: "a.x" passes, "a.xy" and "a" fail.
  if (dot == std::string_view::npos || dot + 2 != fileName.size()) return false;
  const std::size_t slash = fileName.find_last_of("/\\");
  if (slash != std::string_view::npos && slash > dot) return false;
  return fileName[dot + 1] == 'x' || fileName[dot + 1] == 'X';
}

}  // namespace

ExportForm FileClassification::exportForm() const {
  switch (kind) {
    case FileKind::Picture: return ExportForm::Png;
    case FileKind::Palette: return ExportForm::Palette;
    case FileKind::Mesh:
    case FileKind::AnimatedMesh: return ExportForm::Models;
    case FileKind::Sound: return ExportForm::Wav;
    case FileKind::Archive: return ExportForm::Folder;
    case FileKind::XModel:
    // A `.x` model and anything else are exported as their bytes unchanged.
    case FileKind::Other: break;
  }
  return ExportForm::Copy;
}

FileClassification classifyResource(std::uint32_t classId) {
  FileClassification c;
  // resourceClass is looked up for every class id, while the kind stays Other for any class but
  // the five below.
  c.resourceClass = findClass(classId);
  switch (classId) {
    case class_id::kPlanarBitmap: c.kind = FileKind::Picture; break;
    case class_id::kPalette: c.kind = FileKind::Palette; break;
    case class_id::kMesh: c.kind = FileKind::Mesh; break;
    case class_id::kAMesh: c.kind = FileKind::AnimatedMesh; break;
    case class_id::kPak: c.kind = FileKind::Archive; break;
    default: break;
  }
  return c;
}

bool isSoundEffectHead(std::span<const std::uint8_t> head) {
  // The whole 20-byte header must be present, and its last byte must be 0.
  return head.size() >= kSoundEffectHeaderSize && readU32le(head.data()) == kSoundEffectSignature &&
         head[kSoundEffectHeaderSize - 1] == 0;
}

FileClassification classifyFile(std::span<const std::uint8_t> head, std::string_view fileName) {
  // Tested before the resource magic, since a sound effect has no resource header.
  if (isSoundEffectHead(head)) return {FileKind::Sound, nullptr};
  if (head.size() >= kResourceHeaderSize && readU32le(head.data()) == kResourceMagic)
    return classifyResource(readU32le(head.data() + 4));
  // Every form of `.x` (text, binary, compressed) starts so, whatever its name.
  if (head.size() >= kXSignature.size() && std::equal(kXSignature.begin(), kXSignature.end(), head.begin()))
    return {FileKind::XModel, nullptr};
  // The name decides only when nothing of the file is known.
  if (head.empty() && hasXExtension(fileName)) return {FileKind::XModel, nullptr};
  return {};
}

}  // namespace zen::core
