#pragma once
// The handlers File > Open as offers, in menu order: what each is called in
// the menu and in the status bar, and the resource class it reads the bytes
// as (for the handlers of the class registry). No window toolkit.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/resource_header.h"

namespace zen::explorer {

enum class OpenAsKind {
  PakArchive,
  PlanarBitmap,
  Palette,
  Mesh,
  AnimatedMesh,
  SoundEffect,
  Tga,
  StandardPicture,
  XModel,
  Text,
  Binary,
};

struct OpenAsHandler {
  OpenAsKind kind;
  std::string_view menuText;  // with the menu's "&" mnemonic
  std::string_view shownAs;   // "Shown as planar bitmap"
  std::optional<std::uint32_t> classId;  // the registry's class; none for the other handlers
};

inline constexpr OpenAsHandler kOpenAsHandlers[] = {
    {OpenAsKind::PakArchive, "&PAK archive", "PAK archive", core::class_id::kPak},
    {OpenAsKind::PlanarBitmap, "Planar &bitmap", "planar bitmap", core::class_id::kPlanarBitmap},
    {OpenAsKind::Palette, "Pa&lette", "palette", core::class_id::kPalette},
    {OpenAsKind::Mesh, "&Mesh", "mesh", core::class_id::kMesh},
    {OpenAsKind::AnimatedMesh, "&Animated mesh", "animated mesh", core::class_id::kAMesh},
    {OpenAsKind::SoundEffect, "&Sound effect", "sound effect", std::nullopt},
    {OpenAsKind::Tga, "&TGA picture", "TGA picture", std::nullopt},
    {OpenAsKind::StandardPicture, "Standard &picture", "standard picture", std::nullopt},
    {OpenAsKind::XModel, "&.x model", ".x model", std::nullopt},
    {OpenAsKind::Text, "Te&xt", "text", std::nullopt},
    {OpenAsKind::Binary, "Bi&nary", "binary", std::nullopt},
};

inline const OpenAsHandler& openAsHandler(OpenAsKind kind) {
  for (const OpenAsHandler& handler : kOpenAsHandlers)
    if (handler.kind == kind) return handler;
  return kOpenAsHandlers[std::size(kOpenAsHandlers) - 1];
}

// The handler that shows a resource of class `classId` (a scanned hit):
// its registry handler, or the binary dump for a class without one.
inline OpenAsKind openAsKindOfClass(std::uint32_t classId) {
  for (const OpenAsHandler& handler : kOpenAsHandlers)
    if (handler.classId == classId) return handler.kind;
  return OpenAsKind::Binary;
}

}  // namespace zen::explorer
