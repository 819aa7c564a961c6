#pragma once
// The one place that says what a file is, for every program: its first bytes
// (a game resource's header, a sound effect's header, a `.x` model's "xof ")
// and, only when none of them is known, a `.x` model's name. The explorer's
// dispatch and model preview and the export run all decide on what this
// gives, never on extensions or class names of their own.

#include <cstdint>
#include <span>
#include <string_view>

#include "core/resource_header.h"

namespace zen::core {

enum class FileKind {
  Picture,       // a planar bitmap
  Palette,       // a planar bitmap palette
  Mesh,          // a game mesh (".msh")
  AnimatedMesh,  // a game mesh with animation data (".amh")
  Sound,         // a sound effect
  Archive,       // a PAK archive
  XModel,        // a `.x` model: "xof " first, or by its name when nothing of it is known
  Other,         // anything else: another game resource, a standard file, text
};

// How the export run turns a file of a kind into standard files.
enum class ExportForm {
  Png,        // the picture as PNG (and its further planes)
  Palette,    // a GIMP palette and a PNG swatch
  Models,     // glTF binary and OBJ
  Wav,        // a WAV file
  Folder,     // a folder of the converted members
  Copy,       // the bytes as they are
};

struct FileClassification {
  FileKind kind = FileKind::Other;
  // The class table's row of a game resource (known class or not: null for
  // a class the table lacks and for files that are no resource).
  const ResourceClass* resourceClass = nullptr;

  bool isGameMesh() const { return kind == FileKind::Mesh || kind == FileKind::AnimatedMesh; }
  // Drawn in 3-D by the explorer's preview and by the viewer.
  bool previewsIn3d() const { return isGameMesh() || kind == FileKind::XModel; }
  ExportForm exportForm() const;
};

// First word of a sound effect (the effect has no resource header).
inline constexpr std::uint32_t kSoundEffectSignature = 0x98765432;
// A sound effect's header, before its frames (sound/sound_effect.h).
inline constexpr std::size_t kSoundEffectHeaderSize = 20;
// Bytes of a file's start that classifyFile needs.
inline constexpr std::size_t kClassifyHeadSize = kSoundEffectHeaderSize;

// Whether `head` starts a sound effect: the signature and a whole header
// whose sample rate is below 2^24 Hz. The signature alone is four bytes a
// text can start with; the rate's top byte, 0 in every effect, no text holds.
bool isSoundEffectHead(std::span<const std::uint8_t> head);

// The kind of a game resource of class `classId`.
FileClassification classifyResource(std::uint32_t classId);

// What the file named `fileName` is whose first bytes are `head` (at least
// kClassifyHeadSize of them when the file has that many).
FileClassification classifyFile(std::span<const std::uint8_t> head, std::string_view fileName);

}  // namespace zen::core
