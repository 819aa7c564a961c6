#pragma once
// The classes a user narrows a list or a search to: pictures (planar
// bitmaps and standard pictures), palettes, meshes (game meshes and `.x`
// models), sounds (sound effects and WAV files), archives (PAK archives and
// ZIP files) and everything else. Decided, as the file's kind is, by its
// first bytes; the name counts only for the formats that have no signature
// (TGA pictures) or where the kind itself takes it (`.x`).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zen::core {

enum class FileCategory { Picture, Palette, Mesh, Sound, Archive, Other };

inline constexpr FileCategory kFileCategories[] = {FileCategory::Picture, FileCategory::Palette,
                                                   FileCategory::Mesh,    FileCategory::Sound,
                                                   FileCategory::Archive, FileCategory::Other};

// "pictures", "palettes", "meshes", "sounds", "archives", "other".
std::string_view categoryName(FileCategory category);

// The category of the file named `fileName` whose first bytes are `head`
// (at least kClassifyHeadSize of them when the file has that many).
FileCategory fileCategory(std::span<const std::uint8_t> head, std::string_view fileName);

// Whether `head` starts a ZIP file (a local file header or, for an empty
// archive, the end of the central directory).
bool isZipHead(std::span<const std::uint8_t> head);

// What a list is narrowed to: a category, or none for any.
using CategoryChoice = std::optional<FileCategory>;

}  // namespace zen::core
