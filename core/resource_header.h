#pragma once
// The 8-byte resource header that starts every game resource file, and the
// table of the resource classes the explorer knows by name.

#include <cstdint>
#include <string_view>

namespace zen::core {

// First u32 of every game resource (bytes 71 6E 00 00).
inline constexpr std::uint32_t kResourceMagic = 28273;
inline constexpr std::size_t kResourceHeaderSize = 8;

// Class identifiers that other modules refer to by name.
namespace class_id {
inline constexpr std::uint32_t kMesh = 0x00553C98;
inline constexpr std::uint32_t kPlanarBitmap = 0x04023750;
inline constexpr std::uint32_t kAMesh = 0x05463C98;
inline constexpr std::uint32_t kPalette = 0x0682CEF5;
inline constexpr std::uint32_t kPak = 0x097DD4D3;
}  // namespace class_id

// The handler class a row of the table creates; the registry finds the
// factory of each one among those registered with it.
enum class HandlerClass { None, CPAKFile, CBtm, CPLTFile, CMeshFile };

struct ResourceClass {
  std::uint32_t id;
  std::string_view name;
  std::string_view extension;  // lower case, without a dot
  HandlerClass handler;
  bool able2Show;
  bool able2Save;
};

// The class table, sorted by identifier. Names are the game's own, "Font?" and
// "???" included.
inline constexpr ResourceClass kClassTable[] = {
    {0x0054D654, "Font?", "fnt", HandlerClass::None, false, false},
    {0x0055388B, "Mark", "mrk", HandlerClass::None, false, false},
    {class_id::kMesh, "Mesh", "msh", HandlerClass::CMeshFile, true, true},
    {0x0289FCF5, "FlatTile", "ftl", HandlerClass::None, false, false},
    {class_id::kPlanarBitmap, "Planar Bitmap", "btm", HandlerClass::CBtm, true, true},
    {0x049B2991, "Sequence", "seq", HandlerClass::None, false, false},
    {0x04BCCAE5, "Landscape", "lnd", HandlerClass::None, false, false},
    {class_id::kAMesh, "AMesh File", "amh", HandlerClass::CMeshFile, true, true},
    {0x055E6924, "World", "wrd", HandlerClass::None, false, false},
    {0x06364764, "ColorLut (look up table)", "lut", HandlerClass::None, false, false},
    {class_id::kPalette, "Planar Bitmap Palette", "plt", HandlerClass::CPLTFile, true, false},
    {0x0770FCF5, "TexturedVoxelTile", "tvt", HandlerClass::None, false, false},
    {0x07960AA0, "???", "rbt", HandlerClass::None, false, false},
    {0x093D11F4, "Altitude Map", "alt", HandlerClass::None, false, false},
    {class_id::kPak, "DCL Imploding Packed File", "pak", HandlerClass::CPAKFile, true, true},
    {0x0CCCB3A4, "Cover File", "cov", HandlerClass::None, false, false},
    {0x0CD90E63, "Srf File", "srf", HandlerClass::None, false, false},
    {0x0D411164, "AttributeSet File", "att", HandlerClass::None, false, false},
    {0x0E614355, "Remapping Palette", "pal", HandlerClass::None, false, false},
    {0x0EC4F345, "VoxelTile", "vtl", HandlerClass::None, false, false},
};

// The row of `id` (exact match on all 32 bits), or nullptr for an unknown class.
const ResourceClass* findClass(std::uint32_t id);

struct ResourceHeader {
  std::uint32_t magic = 0;
  std::uint32_t classId = 0;
  bool isResource() const { return magic == kResourceMagic; }
};

}  // namespace zen::core
